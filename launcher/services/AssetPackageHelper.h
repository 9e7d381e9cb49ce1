// The launcher's start of the local asset package "DefaultPackage": starts the asset-package
// manager, finds or creates the package (a created one becomes the manager's default),
// initialises it offline or online as the configuration says, and later requests the
// package version and updates the manifest to it.
//
// The start runs once per process: IsInited is set at the first InitAsync and never reset;
// later calls return the stored package at once, whatever became of the first. Main thread.
#pragma once

#include <memory>

#include "tarnwick/platform/assets/AssetPackage.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class AssetPackageHelper {
public:
    static constexpr const char* DefaultPackageName = "DefaultPackage";

    AssetPackageHelper() = delete;

    static bool IsInited() { return s_IsInited; }
    static const std::shared_ptr<Platform::Assets::AssetPackage>& DefaultPackage() {
        return s_DefaultPackage;
    }

    // Starts the manager and the package (once per process) and completes with the package.
    // An error of the manager, of the package look-up or creation, or a missing version
    // answer in online mode ends the task with that error; nothing is logged or undone. An
    // initialisation the manager reports as failed is not an error here.
    static Platform::Tasks::Task<std::shared_ptr<Platform::Assets::AssetPackage>> InitAsync();
    // Requests the package version (time ticks appended, 60 s), then updates the manifest
    // to it (version saved, 60 s). False after one error line naming the failed step's
    // status; each call repeats both requests. Call after InitAsync has completed.
    static Platform::Tasks::Task<bool> UpdateManifest();
    // Initialises the package offline, all settings at their defaults; the operation's
    // status is not examined.
    static Platform::Tasks::Task<> InitializeOfflinePackage(
        std::shared_ptr<Platform::Assets::AssetPackage> assetPackage);
    // Initialises the package online: the built-in-file query and a remote-address service
    // whose main and fallback hosts are both GameConfig::ServerVersion()->ABUrl. Needs the
    // version answer; the operation's status is not examined.
    static Platform::Tasks::Task<> InitializeOnlinePackage(
        std::shared_ptr<Platform::Assets::AssetPackage> assetPackage);

    // TESTS ONLY: forgets the start, so a test can start again in a fresh engine.
    static void ResetForTests();

private:
    class RemoteServices;
    class GameQueryServices;

    // The bodies that the operations above start.
    static Platform::Tasks::Task<std::shared_ptr<Platform::Assets::AssetPackage>> InitAsyncBody();
    static Platform::Tasks::Task<bool> UpdateManifestBody();
    static Platform::Tasks::Task<> InitializeOfflinePackageBody(
        std::shared_ptr<Platform::Assets::AssetPackage> assetPackage);
    static Platform::Tasks::Task<> InitializeOnlinePackageBody(
        std::shared_ptr<Platform::Assets::AssetPackage> assetPackage);

    static bool s_IsInited;
    static std::shared_ptr<Platform::Assets::AssetPackage> s_DefaultPackage;
};

}  // namespace GameCode
