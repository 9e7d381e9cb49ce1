#include "flow/PatcherUpdateManifestState.h"

#include "flow/internal/Raise.h"
#include "flow/PatcherLoadHotFixDllState.h"
#include "flow/PatcherWaitChoiceState.h"
#include "services/AssetPackageHelper.h"

namespace GameCode {

void PatcherUpdateManifestState::Enter() { Platform::Tasks::Forget(UpdateManifest()); }

Platform::Tasks::Task<> PatcherUpdateManifestState::UpdateManifest() {
    auto self = shared_from_this();
    bool updated = co_await AssetPackageHelper::UpdateManifest();
    if (updated) {
        SetState<PatcherLoadHotFixDllState>();
    } else {
        SetState<PatcherWaitChoiceState>();
        internal::Raise(PatcherEventEnum::UpdateManifestFail);
    }
}

}  // namespace GameCode
