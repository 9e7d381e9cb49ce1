#include "tarnwick/launcher/services/AssetPackageHelper.h"

#include <fmt/format.h>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/services/BuildinFileHelper.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/PatchHook.h"
#include "tarnwick/launcher/services/RemoteServices.h"

namespace GameCode {

using Platform::Assets::AssetPackage;
using Platform::Assets::AssetsManager;
using Platform::Assets::OperationStatus;
using Platform::Engine::Log;
using Platform::Tasks::Task;

// The query handed to the manager online: whether a file ships, through the built-in file
// index (see BuildinFileHelper for what decides whether CRC texts are compared).
class AssetPackageHelper::GameQueryServices : public Platform::Assets::IBuildinQueryServices {
public:
    // Set when the class is initialised; nothing reads it.
    static bool CompareFileCRC;

    bool Query(const std::string& packageName, const std::string& fileName,
               const std::string& fileCRC) override {
        if (auto patch = PatchHook::Find<"GameCode-AssetPackageHelper-GameQueryServices-Query0">())
            return patch->Invoke<bool>(this, packageName, fileName, fileCRC);
        // The first query may also build the file index, because FileExists does that on demand.
        return BuildinFileHelper::FileExists(packageName, fileName, fileCRC);
    }
};

bool AssetPackageHelper::GameQueryServices::CompareFileCRC = true;
bool AssetPackageHelper::s_IsInited = false;
std::shared_ptr<AssetPackage> AssetPackageHelper::s_DefaultPackage;

Task<std::shared_ptr<AssetPackage>> AssetPackageHelper::InitAsync() {
    if (auto patch = PatchHook::Find<"GameCode-AssetPackageHelper-InitAsync0">())
        return patch->InvokeStatic<Task<std::shared_ptr<AssetPackage>>>();
    // The wrapper is a plain function, not a coroutine, so the replacement is looked up at the
    // call itself and its task is returned unchanged.
    return InitAsyncBody();
}

Task<std::shared_ptr<AssetPackage>> AssetPackageHelper::InitAsyncBody() {
    if (s_IsInited) co_return s_DefaultPackage;
    // Set before any work is done, so a call made during the first start, or after it failed, gets
    // the stored pointer as it stands. That pointer can still be null, or its package not yet
    // initialised.
    s_IsInited = true;
    // The application's packed files are read through the resource folder: resolving it
    // is that reader's whole start.
    Platform::Engine::Resources::Root();
    AssetsManager::Initialize();
    s_DefaultPackage = AssetsManager::TryGetPackage(DefaultPackageName);
    // A package the manager already has is used without touching the manager's default; only a
    // newly created one is made the default.
    if (!s_DefaultPackage) {
        s_DefaultPackage = AssetsManager::CreatePackage(DefaultPackageName);
        AssetsManager::SetDefaultPackage(s_DefaultPackage);
    }
    // This read can be the first touch of GameConfig, in which case it loads the configuration and
    // can throw.
    if (GameConfig::IsOnlineABMode()) {
        auto init = InitializeOnlinePackage(s_DefaultPackage);
        co_await init;
    } else {
        auto init = InitializeOfflinePackage(s_DefaultPackage);
        co_await init;
    }
    co_return s_DefaultPackage;
}

Task<> AssetPackageHelper::InitializeOfflinePackage(std::shared_ptr<AssetPackage> assetPackage) {
    if (auto patch = PatchHook::Find<"GameCode-AssetPackageHelper-InitializeOfflinePackage0">())
        return patch->InvokeStatic<Task<>>(assetPackage);
    // Moves the pointer into the body's by-value parameter, so the coroutine frame shares
    // ownership of the package during the wait.
    return InitializeOfflinePackageBody(std::move(assetPackage));
}

Task<> AssetPackageHelper::InitializeOfflinePackageBody(
    std::shared_ptr<AssetPackage> assetPackage) {
    if (!assetPackage) throw Tarnwick::Core::NullReferenceError();
    Platform::Assets::OfflinePlayModeParameters parameters;
    auto op = assetPackage->InitializeAsync(parameters);
    co_await *op;
}

Task<> AssetPackageHelper::InitializeOnlinePackage(std::shared_ptr<AssetPackage> assetPackage) {
    if (auto patch = PatchHook::Find<"GameCode-AssetPackageHelper-InitializeOnlinePackage0">())
        return patch->InvokeStatic<Task<>>(assetPackage);
    return InitializeOnlinePackageBody(std::move(assetPackage));
}

Task<> AssetPackageHelper::InitializeOnlinePackageBody(std::shared_ptr<AssetPackage> assetPackage) {
    if (!assetPackage) throw Tarnwick::Core::NullReferenceError();
    Platform::Assets::HostPlayModeParameters parameters;
    parameters.BuildinQueryServices = std::make_shared<GameQueryServices>();
    // Works on a copy of the version answer, so the answer has to be set before the online start.
    // An answer without ABUrl does not fail here; only a missing answer does.
    auto version = GameConfig::ServerVersion();
    if (!version) throw Tarnwick::Core::NullReferenceError();
    std::string host = version->ABUrl.value_or("");
    parameters.RemoteServices = std::make_shared<RemoteServices>(host, host);
    auto op = assetPackage->InitializeAsync(parameters);
    co_await *op;
}

Task<bool> AssetPackageHelper::UpdateManifest() {
    if (auto patch = PatchHook::Find<"GameCode-AssetPackageHelper-UpdateManifest0">())
        return patch->InvokeStatic<Task<bool>>();
    return UpdateManifestBody();
}

Task<bool> AssetPackageHelper::UpdateManifestBody() {
    // A local copy of the pointer keeps the package alive through both waits, even if the static
    // one is reset meanwhile.
    auto package = s_DefaultPackage;
    // Calling this before a start has stored a package is an error thrown from the task, not a
    // false result.
    if (!package) throw Tarnwick::Core::NullReferenceError();
    auto version = package->RequestPackageVersionAsync(true, 60);
    co_await *version;
    if (version->Status() != OperationStatus::Succeed) {
        Log::Error(fmt::format("Unable to get asset bundle version: {0}",
                               Platform::Assets::StatusName(version->Status())));
        Log::Info(version->Error());
        // A failed request yields false, which sends PatcherUpdateManifestState to its waiting
        // state; a thrown error would bypass that branch.
        co_return false;
    }
    // Needs the version delivered by the first request, so the two requests cannot run side by
    // side.
    auto manifest = package->UpdatePackageManifestAsync(version->PackageVersion(), true, 60);
    co_await *manifest;
    if (manifest->Status() != OperationStatus::Succeed) {
        Log::Error(fmt::format("Unable to update asset bundle manifest: {0}",
                               Platform::Assets::StatusName(manifest->Status())));
        Log::Info(manifest->Error());
        co_return false;
    }
    co_return true;
}

void AssetPackageHelper::ResetForTests() {
    // Clears only this class's own two statics; nothing here undoes the manager's initialisation
    // or removes its package.
    s_IsInited = false;
    s_DefaultPackage.reset();
}

}  // namespace GameCode
