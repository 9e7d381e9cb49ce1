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

// How transfers behave. A transfer slower than LowSpeedLimitBytes per second for
// LowSpeedTimeSeconds fails (a stalled host never hangs a download).
struct TransferSettings {
    int ConnectTimeoutSeconds = 10;
    int LowSpeedLimitBytes = 1024;
    int LowSpeedTimeSeconds = 20;
};

struct InitializeParameters {
    // The public key (PEM) manifests must verify against. Empty: the application's resource
    // "Config/PackagePublicKey". A manifest that does not verify is refused.
    std::string PublicKeyPem;
    // Where the package's cache folder goes. Empty: Application::PersistentDataPath().
    std::filesystem::path CacheRoot;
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
