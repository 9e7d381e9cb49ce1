#include "tarnwick/launcher/flow/PatcherLoadHotFixDllState.h"

#include <exception>
#include <sstream>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/launcher/flow/PatchGlue.h"
#include "tarnwick/launcher/flow/PatcherDownloadState.h"
#include "tarnwick/launcher/flow/PatcherLoadAOTMetaState.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

void PatcherLoadHotFixDllState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadHotFixDllState-Enter0">())
        return patch->Invoke<void>(this);
    LoadHotFixDll();
}

void PatcherLoadHotFixDllState::LoadHotFixDll() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadHotFixDllState-LoadHotFixDll0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(LoadHotFixDllBody());
}

std::string PatcherLoadHotFixDllState::LocateDll(const std::string& assetName) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadHotFixDllState-LocateDll0">())
        return patch->Invoke<std::string>(this, assetName);
    return CodeLocation(assetName);
}

Platform::Tasks::Task<> PatcherLoadHotFixDllState::LoadHotFixDllBody() {
    auto self = shared_from_this();
    auto handle = Platform::Assets::AssetsManager::LoadAssetAsync(LocateDll("HotFix"), 0);
    co_await *handle;
    auto asset = handle->AssetObject();
    if (!asset) {
        FailResource("DownLoad hotfix dll failed");
        co_return;
    }
    if (!asset->Bytes().empty()) {
        std::istringstream stream(asset->Bytes());
        std::string error;
        bool failed = false;
        try {
            // The build's operation keys and base-call proxies, which the patch relies on.
            PatchGlue::Install();
            Platform::CodePatch::PatchLoader::SetCallInstructionLimit(
                Platform::CodePatch::PatchLoader::DefaultCallInstructionLimit);  // per call
            Platform::CodePatch::PatchLoader::Load(stream, true, "HotFix");
            GameConfig::SetIsCodeHotfixed(true);
        } catch (const std::exception& e) {
            failed = true;
            error = e.what();
        }
        if (failed) {
            FailResource("HotFixDll Failed: " + error);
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
