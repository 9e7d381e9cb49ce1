#include "tarnwick/launcher/flow/PatcherGetVersionState.h"

#include "tarnwick/launcher/flow/PatcherVersionReadyState.h"
#include "tarnwick/launcher/flow/PatcherWaitChoiceState.h"
#include "tarnwick/launcher/flow/internal/Raise.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/PatchHook.h"
#include "tarnwick/launcher/services/VersionHelper.h"

namespace GameCode {

void PatcherGetVersionState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherGetVersionState-Enter0">())
        return patch->Invoke<void>(this);
    GetVersion();
}

void PatcherGetVersionState::GetVersion() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherGetVersionState-GetVersion0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(GetVersionBody());
}

Platform::Tasks::Task<> PatcherGetVersionState::GetVersionBody() {
    auto self = shared_from_this();  // the body outlives the state's stay in the machine
    std::optional<Version> version = co_await VersionHelper::GetVersion();
    if (!version) {
        SetState<PatcherWaitChoiceState>();
        internal::Raise(PatcherEventEnum::GetVersionFail);
        co_return;
    }
    // Stored before the build check, which is given no argument, and kept even when that check
    // sends the flow to the waiting state.
    GameConfig::SetServerVersion(version);
    if (VersionHelper::IsNeedUpdateApk()) {
        SetState<PatcherWaitChoiceState>();
        internal::Raise(PatcherEventEnum::ForceUpdateApk);
        co_return;
    }
    SetState<PatcherVersionReadyState>();
}

}  // namespace GameCode
