// The settings a package is initialised with: offline (everything ships inside the
// application) or online (a remote host, with files the application ships used when they
// verify). Every field has a default that serves.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tarnwick/platform/assets/IBuildinQueryServices.h"
#include "tarnwick/platform/assets/IRemoteServices.h"

namespace Platform::Assets {

// How transfers behave (docs/transfers.md). A try ends when nothing arrives for
// StallSeconds, or when, after SlowGraceSeconds, its average rate is below MinBytesPerSecond
// (for a file, below what brings it in within a minute when that is less); so neither a dead
// nor a trickling host ever holds a download for long.
struct TransferSettings {
    int ConnectTimeoutSeconds = 10;
    int StallSeconds = 12;
    int SlowGraceSeconds = 30;
    int MinBytesPerSecond = 8192;
};

struct InitializeParameters {
    // The public key (PEM) manifests must verify against. Empty: the application's resource
    // "Config/PackagePublicKey". A manifest that does not verify is refused.
    std::string PublicKeyPem;
    // Where the package's cache folder goes. Empty: Application::PersistentDataPath().
    std::filesystem::path CacheRoot;
    // Online: how long the start waits while another launcher holds the cache folder
    // before it fails (the wait is logged).
    int CacheLockWaitSeconds = 60;
    TransferSettings Transfer;
};

// Offline: version, manifest and files come from the application's built-in files.
struct OfflinePlayModeParameters : InitializeParameters {};

// Online: version, manifest and missing files come from the remote host; a file the
// application ships is used in place when the query says so and it verifies.
struct HostPlayModeParameters : InitializeParameters {
    std::shared_ptr<IBuildinQueryServices> BuildinQueryServices;  // none: nothing ships
    std::shared_ptr<IRemoteServices> RemoteServices;              // required
};

}  // namespace Platform::Assets
