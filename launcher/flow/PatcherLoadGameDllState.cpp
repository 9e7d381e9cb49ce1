#include "flow/PatcherLoadGameDllState.h"

#include "assets/AssetsManager.h"
#include "flow/PatcherDownloadState.h"
#include "interp/AssemblyLoader.h"
#include "services/PatchHook.h"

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
