#include "flow/PatcherVersionReadyState.h"

#include "flow/PatcherUpdateManifestState.h"
#include "services/AssetPackageHelper.h"

namespace GameCode {

void PatcherVersionReadyState::Enter() { Platform::Tasks::Forget(InitAsync()); }

Platform::Tasks::Task<> PatcherVersionReadyState::InitAsync() {
    auto self = shared_from_this();
    co_await AssetPackageHelper::InitAsync();
    SetState<PatcherUpdateManifestState>();
}

}  // namespace GameCode
