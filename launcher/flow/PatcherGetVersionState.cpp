#include "flow/PatcherGetVersionState.h"

#include "flow/internal/Raise.h"
#include "flow/PatcherVersionReadyState.h"
#include "flow/PatcherWaitChoiceState.h"
#include "services/GameConfig.h"
#include "services/VersionHelper.h"

namespace GameCode {

void PatcherGetVersionState::Enter() { Platform::Tasks::Forget(GetVersion()); }

Platform::Tasks::Task<> PatcherGetVersionState::GetVersion() {
    auto self = shared_from_this();  // the body outlives the state's stay in the machine
    std::optional<Version> version = co_await VersionHelper::GetVersion();
    if (!version) {
        SetState<PatcherWaitChoiceState>();
        internal::Raise(PatcherEventEnum::GetVersionFail);
        co_return;
    }
    GameConfig::SetServerVersion(version);
    if (VersionHelper::IsNeedUpdateApk()) {
        SetState<PatcherWaitChoiceState>();
        internal::Raise(PatcherEventEnum::ForceUpdateApk);
        co_return;
    }
    SetState<PatcherVersionReadyState>();
}

}  // namespace GameCode
