#include "tarnwick/launcher/flow/PatcherLoadAOTMetaState.h"

#include <exception>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/launcher/flow/PatcherLoadGameDllState.h"
#include "tarnwick/launcher/flow/PlatformHelper.h"
#include "tarnwick/platform/interp/AotLibraries.h"
#include "tarnwick/platform/interp/MetadataRegistry.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {
namespace {
// AOTMetas is const, so the whole list has to be ready for the constructor's initialiser. Table
// order is kept and becomes the registration order.
std::vector<std::string> AotNames() {
    std::vector<std::string> names;
    for (const auto& library : Platform::Interp::AotLibraries) names.emplace_back(library.Name);
    return names;
}
}  // namespace

PatcherLoadAOTMetaState::PatcherLoadAOTMetaState() : AOTMetas(AotNames()) {}

void PatcherLoadAOTMetaState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadAOTMetaState-Enter0">())
        return patch->Invoke<void>(this);
    LoadAOTMeta();
}

void PatcherLoadAOTMetaState::LoadAOTMeta() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadAOTMetaState-LoadAOTMeta0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(LoadAOTMetaBody());
}

std::string PatcherLoadAOTMetaState::LocateAotMeta(const std::string& assetName) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherLoadAOTMetaState-LocateAotMeta0">())
        return patch->Invoke<std::string>(this, assetName);
    return "Assets/HotFix/AOTMeta/" + PlatformHelper::GetPlatformString() + "/" + assetName +
           ".bytes";
}

Platform::Tasks::Task<> PatcherLoadAOTMetaState::LoadAOTMetaBody() {
    auto self = shared_from_this();
    for (const std::string& name : AOTMetas) {
        auto handle = Platform::Assets::AssetsManager::LoadAssetAsync(LocateAotMeta(name), 0);
        co_await *handle;
        auto asset = handle->AssetObject();
        if (!asset) {
            FailResource("DownLoad AOTMeta failed");
            co_return;
        }
        // A refused registration is reported inside the protected region, so an error of the
        // report itself (a handler's, or a refused state change) is reported once more.
        bool failed = false;
        std::string error;
        try {
            auto code = Platform::Interp::MetadataRegistry::Register(
                asset->Bytes(), Platform::Interp::MetadataMode::SuperSet);
            if (code != Platform::Interp::MetadataErrorCode::OK) {
                failed = true;
                FailResource(std::string(kRegisterFailedPrefix) + Platform::Interp::ToString(code));
            }
        } catch (const std::exception& e) {
            failed = true;
            error = e.what();
            FailResource(std::string(kRegisterFailedPrefix) + error);
        }
        if (failed) co_return;
    }
    SetState<PatcherLoadGameDllState>();
}

}  // namespace GameCode
