/*
 * Keeps one state object behind static calls: the packages by name, the default package, the
 * logger and the started flag. CreatePackage fills the registry and the lookup calls read it. The
 * default package is a separate pointer, and the load and download calls reach it through
 * Default(). Initialize has to come before CreatePackage; Destroy puts the state back to its
 * starting values, after which Initialize can start the manager again.
 */
#include "tarnwick/platform/assets/AssetsManager.h"

#include <map>
#include <stdexcept>

#include "tarnwick/platform/assets/FileNames.h"
#include "tarnwick/platform/assets/internal/Lifetime.h"
#include "tarnwick/platform/engine/Log.h"

namespace Platform::Assets {
namespace {
struct ManagerState {
    bool initialized = false;
    AssetsManager::Logger logger;
    std::map<std::string, std::shared_ptr<AssetPackage>> packages;
    std::shared_ptr<AssetPackage> defaultPackage;
};
ManagerState& S() {
    // Allocated on first use and never deleted, so code that runs during static destruction can
    // still reach the state.
    static auto* s = new ManagerState();
    return *s;
}

AssetPackage& Default() {
    if (!S().defaultPackage) throw std::logic_error("No default asset package is set.");
    return *S().defaultPackage;
}
}  // namespace

void AssetsManager::Initialize(Logger logger) {
    // Stands ahead of the early return, so it runs on every call, not just the first.
    internal::EnsureLifetimeHooks();
    // A logger passed while the manager is running is dropped; a new one is taken only after
    // Destroy has cleared the flag.
    if (S().initialized) return;
    S().initialized = true;
    S().logger = std::move(logger);
}

bool AssetsManager::IsInitialized() {
    return S().initialized;
}

std::shared_ptr<AssetPackage> AssetsManager::CreatePackage(const std::string& packageName) {
    if (!S().initialized) throw std::logic_error("The asset manager is not initialised.");
    if (!IsPlainPackageName(packageName))
        throw std::logic_error("'" + packageName + "' is not a usable package name.");
    if (S().packages.count(packageName))
        throw std::logic_error("The package '" + packageName + "' already exists.");
    // The registry and the caller share ownership, so the package can outlive its entry in the
    // map.
    auto package = std::make_shared<AssetPackage>(packageName);
    S().packages.emplace(packageName, package);
    return package;
}

std::shared_ptr<AssetPackage> AssetsManager::TryGetPackage(const std::string& packageName) {
    auto it = S().packages.find(packageName);
    return it == S().packages.end() ? nullptr : it->second;
}

std::shared_ptr<AssetPackage> AssetsManager::GetPackage(const std::string& packageName) {
    auto p = TryGetPackage(packageName);
    if (!p) throw std::logic_error("The package '" + packageName + "' does not exist.");
    return p;
}

bool AssetsManager::ContainsPackage(const std::string& packageName) {
    return S().packages.count(packageName) > 0;
}

void AssetsManager::SetDefaultPackage(const std::shared_ptr<AssetPackage>& package) {
    // Not checked against the registry. Null is accepted and puts Default() back to throwing.
    S().defaultPackage = package;
}

std::shared_ptr<AssetPackage> AssetsManager::DefaultPackage() {
    return S().defaultPackage;
}

std::shared_ptr<AssetHandle> AssetsManager::LoadAssetAsync(const std::string& location,
                                                           int priority) {
    return Default().LoadAssetAsync(location, priority);
}

std::shared_ptr<SceneHandle> AssetsManager::LoadSceneAsync(const std::string& location,
                                                           Engine::LoadSceneMode mode,
                                                           bool suspendLoad, int priority) {
    return Default().LoadSceneAsync(location, mode, suspendLoad, priority);
}

std::shared_ptr<ResourceDownloader> AssetsManager::CreateResourceDownloader(
    int downloadingMaxNumber, int failedTryAgain) {
    return Default().CreateResourceDownloader(downloadingMaxNumber, failedTryAgain);
}

void AssetsManager::Destroy() {
    // Has to come first: the packages and the logger are still in place while running work is
    // being stopped.
    internal::StopEverything();
    ManagerState& s = S();
    // Callers may still hold shared pointers, so clearing the map need not destroy a package. The
    // cache folder is therefore given up explicitly.
    for (auto& [name, package] : s.packages) package->ReleaseCacheFolder();
    s.packages.clear();
    s.defaultPackage.reset();
    s.initialized = false;
    s.logger = nullptr;
}

void AssetsManager::LogDiagnostic(const std::string& text) {
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    if (S().logger)
        S().logger(text);
    else
        Engine::Log::Info("[assets] " + text);
}

}  // namespace Platform::Assets
