#include "tarnwick/launcher/flow/PatcherLoadGameDllState.h"

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/launcher/flow/PatcherDownloadState.h"
#include "tarnwick/platform/interp/AssemblyLoader.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

void PatcherLoadGameDllState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadGameDllState-Enter0">())
        return patch->Invoke<void>(this);
    LoadGameDll();
}

void PatcherLoadGameDllState::LoadGameDll() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadGameDllState-LoadGameDll0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(LoadGameDllBody());
}

std::string PatcherLoadGameDllState::LocateDll(const std::string& assetName) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadGameDllState-LocateDll0">())
        return patch->Invoke<std::string>(this, assetName);
    return CodeLocation(assetName);
}

Platform::Tasks::Task<> PatcherLoadGameDllState::LoadGameDllBody() {
    auto self = shared_from_this();
    auto handle = Platform::Assets::AssetsManager::LoadAssetAsync(LocateDll("Game"), 0);
    co_await *handle;
    auto asset = handle->AssetObject();
    if (!asset) {
        FailResource("DownLoad game dll failed");
        co_return;
    }
    Platform::Interp::AssemblyLoader::Load(asset->Bytes());
    SetState<PatcherDownloadState>();
}

}  // namespace GameCode
