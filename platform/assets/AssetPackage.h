// A named asset package: its play mode, its current manifest, the cache of its files, and
// the operations on it (initialise, request the version, update the manifest, download,
// load). Made by AssetsManager::CreatePackage. Every call is made on the main thread; the
// operations finish there (AsyncOperation.h).
//
// Online, a file is held when the cache holds it verified, or when the built-in-file query
// says the application ships it and the shipped file's size and SHA-256 match the manifest
// (a shipped file that differs is never used: it is downloaded instead). Offline, every
// file comes from the application's built-in files and is verified when it is read.
// Loads hand over only bytes whose SHA-256 matched the manifest; online, a load of a file
// that is not held downloads it first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarnwick/platform/assets/AssetHandle.h"
#include "tarnwick/platform/assets/InitializeParameters.h"
#include "tarnwick/platform/assets/PackageManifest.h"
#include "tarnwick/platform/assets/PackageOperations.h"
#include "tarnwick/platform/assets/ResourceDownloader.h"
#include "tarnwick/platform/assets/SceneHandle.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/tasks/Task.h"

namespace Platform::Assets {

class CacheStore;

namespace internal {
// A file's bytes or a fetched text, or why they could not be had.
struct ReadOutcome {
    bool ok = false;
    std::string bytes;
    std::string error;
};
}  // namespace internal

enum class PlayMode { None, Offline, Online };

class AssetPackage : public std::enable_shared_from_this<AssetPackage> {
public:
    explicit AssetPackage(std::string packageName);
    ~AssetPackage();

    const std::string& PackageName() const { return m_Name; }
    PlayMode Mode() const { return m_Mode; }
    // The status of the initialisation (None before InitializeAsync).
    OperationStatus InitializeStatus() const;
    // How often InitializeAsync was called (diagnostics; only the first one initialises).
    int InitializeCalls() const { return m_InitializeCalls; }
    // The services the package was initialised with (online); null otherwise.
    const std::shared_ptr<IRemoteServices>& RemoteServices() const { return m_Remote; }
    const std::shared_ptr<IBuildinQueryServices>& BuildinQueryServices() const { return m_Query; }
    // The package's cache folder (online).
    std::filesystem::path CacheFolder() const;

    // Initialises the package, once: a second call fails at once and changes nothing.
    // Offline, the built-in version and manifest become current. Online, the cache folder
    // is opened and the saved manifest (else the built-in one), when it verifies and is not
    // below the highest sequence number accepted there, becomes current; having none is not
    // a failure. A cache folder that cannot be made fails. While another launcher holds the
    // cache folder the start waits for it (logged), up to CacheLockWaitSeconds, then fails.
    // Why a start failed goes to the manager's log.
    std::shared_ptr<InitializationOperation> InitializeAsync(const OfflinePlayModeParameters& p);
    std::shared_ptr<InitializationOperation> InitializeAsync(const HostPlayModeParameters& p);

    // Asks for the package's current version: online from the main host, then the fallback,
    // with the time in ticks appended so no cache answers, within `timeoutSeconds` for both
    // together; offline from the built-in files.
    std::shared_ptr<RequestPackageVersionOperation> RequestPackageVersionAsync(
        bool appendTimeTicks = true, int timeoutSeconds = 60);
    // Makes the manifest of `packageVersion` current: from the cache when saved there,
    // else from the main host, then the fallback, within `timeoutSeconds`. A manifest that
    // is malformed, of another package or version, or whose signature does not verify is
    // refused, and so is one whose sequence number is below the highest this cache has
    // accepted for the package (an older version served after a newer one): the current
    // manifest, the saved version and the cache stay as they were. The manifest is saved in
    // the cache, and with `autoSaveVersion` the version too, so the next start begins from
    // it; nothing already saved is written again. Why an update failed goes to the log.
    std::shared_ptr<UpdatePackageManifestOperation> UpdatePackageManifestAsync(
        const std::string& packageVersion, bool autoSaveVersion = true, int timeoutSeconds = 60);

    // The current manifest's version; empty when there is none.
    std::string GetPackageVersion() const;
    std::shared_ptr<const PackageManifest> Manifest() const;
    // Whether the file behind a location is held locally now.
    bool IsHeld(const std::string& location) const;

    // A downloader of every file of the current manifest not held locally (none offline).
    // Throws std::logic_error when the package has no manifest.
    std::shared_ptr<ResourceDownloader> CreateResourceDownloader(int downloadingMaxNumber,
                                                                 int failedTryAgain);

    // Gives up the cache folder's lock: the manager forgets the package (Destroy, an engine
    // reset), and it is not used again.
    void ReleaseCacheFolder();

    // Loads an asset's raw bytes by location. `priority` is accepted and not used.
    std::shared_ptr<AssetHandle> LoadAssetAsync(const std::string& location, int priority = 0);
    // Loads the scene a scene asset names (see SceneHandle.h); in single mode through
    // Engine::LoadScene, replacing every open scene. `priority` is accepted and not used.
    std::shared_ptr<SceneHandle> LoadSceneAsync(
        const std::string& location, Engine::LoadSceneMode mode = Engine::LoadSceneMode::Single,
        bool suspendLoad = false, int priority = 100);

private:
    struct Active;
    struct Settings;

    static Tasks::Task<> InitializeBody(std::shared_ptr<AssetPackage> self,
                                        std::shared_ptr<InitializationOperation> op);
    static Tasks::Task<> VersionBody(std::shared_ptr<AssetPackage> self,
                                     std::shared_ptr<RequestPackageVersionOperation> op,
                                     bool appendTimeTicks, int timeoutSeconds);
    static Tasks::Task<> ManifestBody(std::shared_ptr<AssetPackage> self,
                                      std::shared_ptr<UpdatePackageManifestOperation> op,
                                      std::string version, bool save, int timeoutSeconds);
    static Tasks::Task<> LoadBody(std::shared_ptr<AssetPackage> self,
                                  std::shared_ptr<AssetHandle> op, std::string location);
    static Tasks::Task<> SceneBody(std::shared_ptr<AssetPackage> self,
                                   std::shared_ptr<SceneHandle> op, std::string location,
                                   Engine::LoadSceneMode mode);

    // Where a version and a manifest are read from.
    enum class Source { Saved, Shipped, Remote };
    struct VersionRead {
        std::string version;  // empty: none usable, see `why`
        std::string why;
    };
    struct SourceRead {
        std::string version;                              // empty: the source names none
        std::shared_ptr<const PackageManifest> manifest;  // none: see `why`
        std::shared_ptr<const std::string> bytes;         // the manifest's text
        std::string why;
    };
    static const char* SourceName(Source source);

    // The step the start, the version request and the manifest update share: reads the
    // version a source names (when `version` is empty) and that version's manifest, and
    // verifies it. A file the source does not have is not an error (`why` says what is
    // missing); a manifest that does not verify throws ManifestError.
    Tasks::Task<SourceRead> ReadFromSource(Source source, std::string version,
                                           int timeoutSeconds);
    // The version a source's version file names.
    Tasks::Task<VersionRead> ReadVersion(Source source, bool appendTimeTicks, int timeoutSeconds);
    // What a version file's text names: a plain version, or why not.
    static VersionRead NamedVersion(Source source, const std::string& package,
                                    const internal::ReadOutcome& text);
    // Where the saved or shipped manifests are, and where one of their files is.
    std::filesystem::path LocalFolder(Source source) const;
    std::filesystem::path LocalPath(Source source, const std::string& fileName) const;
    // One text of a source: a saved or shipped file read on the worker, or fetched.
    Tasks::Task<internal::ReadOutcome> ReadText(Source source, std::string fileName,
                                                std::int64_t maxBytes, bool appendTimeTicks,
                                                int timeoutSeconds);
    // Loads, verifies and compares a manifest on the worker; throws ManifestError.
    Tasks::Task<std::shared_ptr<const PackageManifest>> ReadManifest(
        std::shared_ptr<const std::string> bytes, std::string version);
    // Throws ManifestError for a manifest below the accepted sequence number.
    void RequireSequence(const PackageManifest& manifest) const;
    // Records a manifest as accepted: its sequence number and, with `saveVersion`, its version.
    Tasks::Task<> Accept(std::shared_ptr<const PackageManifest> manifest, bool saveVersion);
    // Locks and opens the cache folder; while another launcher holds it, waits (bounded,
    // logged; throws at the limit).
    Tasks::Task<> OpenCache();
    // Makes a manifest current, after finding which of its files ship and verify.
    Tasks::Task<> Activate(std::shared_ptr<const PackageManifest> manifest);
    // A file's verified bytes: from the cache, a shipped file, or (online) a download.
    Tasks::Task<std::string> ReadVerified(std::shared_ptr<Active> active, std::uint32_t index);
    // The one place the manager fetches a text (version file, manifest) from the hosts.
    Tasks::Task<std::string> FetchText(const std::string& fileName, bool appendTimeTicks,
                                       std::int64_t maxBytes, int timeoutSeconds);
    // Takes the parameters for the first initialisation; false (op failed) for a later one.
    bool Claim(InitializationOperation& op, const InitializeParameters& p, PlayMode mode);
    void StartInitialize(std::shared_ptr<InitializationOperation> op);
    template <class Op>
    std::shared_ptr<Op> Begin();

    std::string m_Name;
    PlayMode m_Mode = PlayMode::None;
    int m_InitializeCalls = 0;
    std::shared_ptr<InitializationOperation> m_Init;
    std::shared_ptr<IRemoteServices> m_Remote;
    std::shared_ptr<IBuildinQueryServices> m_Query;
    std::shared_ptr<Settings> m_Settings;
    std::shared_ptr<CacheStore> m_Cache;
    std::shared_ptr<Active> m_Active;
    // Shipped files already checked, by name: whether they matched the SHA-256 checked.
    // Touched only on the worker thread.
    std::shared_ptr<std::unordered_map<std::string, std::pair<Sha256Digest, bool>>>
        m_BuildinChecked;
};

}  // namespace Platform::Assets
