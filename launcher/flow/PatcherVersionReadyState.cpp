#include "tarnwick/launcher/flow/PatcherVersionReadyState.h"

#include "tarnwick/launcher/flow/PatcherUpdateManifestState.h"
#include "tarnwick/launcher/services/AssetPackageHelper.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

void PatcherVersionReadyState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherVersionReadyState-Enter0">())
        return patch->Invoke<void>(this);
    InitAsync();
}

void PatcherVersionReadyState::InitAsync() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherVersionReadyState-InitAsync0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(InitAsyncBody());
}

Platform::Tasks::Task<> PatcherVersionReadyState::InitAsyncBody() {
    // Holds a reference to this state until the coroutine ends, since SetState runs after the
    // wait.
    auto self = shared_from_this();
    // An error thrown by the start ends the coroutine here, before the switch.
    co_await AssetPackageHelper::InitAsync();
    SetState<PatcherUpdateManifestState>();
}

}  // namespace GameCode
