// The asset-package manager: the registry of packages by name and the default package that
// calls without a package name address. Main thread only.
//
// Errors, the same way through the whole layer:
// - A package operation (AsyncOperation.h) never throws to its caller: it ends Failed with
//   its error text, and the manager logs that text with the package's name (LogDiagnostic),
//   because the launcher shows only the status.
// - A call made in the wrong order or with unusable arguments throws std::logic_error at
//   once (no package, a duplicate name, no manifest to download for).
// - Inside the layer a failure is an exception carrying the operation's error text
//   (ManifestError for a manifest that is refused); the blocking CacheStore calls, which
//   run on worker threads and in the transfer loop, return that text instead (empty when
//   they worked).
//
// The manager registers an engine reset hook: Engine::Reset aborts every transfer in
// flight, joins the worker threads, ends running operations (awaiters end with
// Tasks::Cancelled) and forgets every package, so the next test starts clean.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tarnwick/platform/assets/AssetPackage.h"

namespace Platform::Assets {

class AssetsManager {
public:
    using Logger = std::function<void(const std::string&)>;

    // Starts the manager; later calls do nothing. With no logger the manager's diagnostics
    // (a saved manifest it could not use, and the like) go to the engine's log at info
    // level; the manager never writes error lines of its own.
    static void Initialize(Logger logger = nullptr);
    static bool IsInitialized();

    // A new package of that name. Throws std::logic_error when the manager is not
    // initialised, the name is not plain, or a package of that name exists.
    static std::shared_ptr<AssetPackage> CreatePackage(const std::string& packageName);
    // The package of that name; null when there is none.
    static std::shared_ptr<AssetPackage> TryGetPackage(const std::string& packageName);
    // The package of that name; throws std::logic_error when there is none.
    static std::shared_ptr<AssetPackage> GetPackage(const std::string& packageName);
    static bool ContainsPackage(const std::string& packageName);

    static void SetDefaultPackage(const std::shared_ptr<AssetPackage>& package);
    // Null until one is set.
    static std::shared_ptr<AssetPackage> DefaultPackage();

    // The default package's operations; each throws std::logic_error when no default
    // package is set (see AssetPackage.h for what they do).
    static std::shared_ptr<AssetHandle> LoadAssetAsync(const std::string& location,
                                                       int priority = 0);
    static std::shared_ptr<SceneHandle> LoadSceneAsync(
        const std::string& location, Engine::LoadSceneMode mode = Engine::LoadSceneMode::Single,
        bool suspendLoad = false, int priority = 100);
    static std::shared_ptr<ResourceDownloader> CreateResourceDownloader(int downloadingMaxNumber,
                                                                        int failedTryAgain);

    // Stops everything (as the reset hook does) and forgets every package.
    static void Destroy();

    // Writes a diagnostic line to the logger (or the engine's log at info level).
    static void LogDiagnostic(const std::string& text);
};

}  // namespace Platform::Assets
