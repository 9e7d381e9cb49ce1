#include "tarnwick/launcher/flow/PatcherUpdateManifestState.h"

#include "tarnwick/launcher/flow/PatcherLoadHotFixDllState.h"
#include "tarnwick/launcher/flow/PatcherWaitChoiceState.h"
#include "tarnwick/launcher/flow/internal/Raise.h"
#include "tarnwick/launcher/services/AssetPackageHelper.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

void PatcherUpdateManifestState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherUpdateManifestState-Enter0">())
        return patch->Invoke<void>(this);
    UpdateManifest();
}

void PatcherUpdateManifestState::UpdateManifest() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherUpdateManifestState-UpdateManifest0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(UpdateManifestBody());
}

Platform::Tasks::Task<> PatcherUpdateManifestState::UpdateManifestBody() {
    // Keeps the state object alive across the wait, because SetState is still called on it
    // afterwards.
    auto self = shared_from_this();
    bool updated = co_await AssetPackageHelper::UpdateManifest();
    if (updated) {
        SetState<PatcherLoadHotFixDllState>();
    } else {
        // The switch is requested before the event is raised; Raise triggers the hub at once, so
        // its handlers run after this call.
        SetState<PatcherWaitChoiceState>();
        internal::Raise(PatcherEventEnum::UpdateManifestFail);
    }
}

}  // namespace GameCode
