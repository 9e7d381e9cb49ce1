#include "flow/PatcherLoadHotFixDllState.h"

#include <exception>
#include <sstream>

#include "assets/AssetsManager.h"
#include "codepatch/PatchLoader.h"
#include "engine/Log.h"
#include "flow/PatcherDownloadState.h"
#include "flow/PatcherLoadAOTMetaState.h"
#include "flow/PatcherWaitChoiceState.h"
#include "flow/PlatformHelper.h"
#include "flow/internal/Raise.h"
#include "services/GameConfig.h"

namespace GameCode {

void PatcherLoadHotFixDllState::Enter() { LoadHotFixDll(); }

void PatcherLoadHotFixDllState::LoadHotFixDll() { Platform::Tasks::Forget(LoadHotFixDllBody()); }

std::string PatcherLoadHotFixDllState::LocateDll(const std::string& assetName) {
    return "Assets/HotFix/Code/" + PlatformHelper::GetPlatformString() + "/" + assetName + ".bytes";
}

Platform::Tasks::Task<> PatcherLoadHotFixDllState::LoadHotFixDllBody() {
    auto self = shared_from_this();
    auto handle = Platform::Assets::AssetsManager::LoadAssetAsync(LocateDll("HotFix"), 0);
    co_await *handle;
    auto asset = handle->AssetObject();
    auto fail = [this](const std::string& message) {
        Platform::Engine::Log::Error(message);
        SetState<PatcherWaitChoiceState>();
        internal::Raise(PatcherEventEnum::ResourceFail);
    };
    if (!asset) {
        fail("DownLoad hotfix dll failed");
        co_return;
    }
    if (!asset->Bytes().empty()) {
        std::istringstream stream(asset->Bytes());
        std::string error;
        bool failed = false;
        try {
            Platform::CodePatch::PatchLoader::Load(stream, true, "HotFix");
            GameConfig::SetIsCodeHotfixed(true);
        } catch (const std::exception& e) {
            failed = true;
            error = e.what();
        }
        if (failed) {
            fail("HotFixDll Failed: " + error);
            co_return;
        }
    }
    if (GameConfig::IsEnableHotUpdate()) {
        SetState<PatcherLoadAOTMetaState>();
    } else {
        SetState<PatcherDownloadState>();
    }
}

}  // namespace GameCode
