// The launcher's embedded default: the reference version service and the package host, both
// in this process on loopback (a free port each). The host serves a package folder (the demo
// package built with the project); the service answers with a version record, written to a
// temporary folder of its own, whose package address points at that host (or at a package
// host given instead).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "internal/TempDir.h"

namespace Apps {
class VersionService;
}
namespace Tarnwick::Tools {
class PackageHost;
}

namespace Launcher {

class EmbeddedDefault {
public:
    struct Settings {
        // The folder the embedded host serves; must hold "DefaultPackage.version".
        std::filesystem::path PackageDir;
        // A package host to name instead of starting one; empty: start the embedded host.
        std::string PackageUrl;
        // What the version record says: the build target served and the newest application
        // build (the installed one, so that no update is forced).
        std::string BuildTarget;
        int BundleVersion = 0;
    };

    explicit EmbeddedDefault(Settings settings);
    ~EmbeddedDefault();  // stops both servers and removes the version file's folder
    EmbeddedDefault(const EmbeddedDefault&) = delete;
    EmbeddedDefault& operator=(const EmbeddedDefault&) = delete;

    // Starts the package host (unless one was given) and then the version service. Throws
    // std::runtime_error with a message fit for the user when the package folder holds no
    // package or a server cannot listen; nothing is left running then.
    void Start();
    // Stops both servers; stalled answers end. Safe to call twice.
    void Stop();

    // The address for GameConfig's ServerUrl.
    std::string VersionUrl() const;
    // The package address the version record names.
    std::string PackageUrl() const;
    // Stalls or releases the embedded host's file answers; does nothing without one.
    void SetHostStall(bool on);
    // Stops the embedded host listening (connections are refused), or lets it listen again
    // on the same port; false when it cannot listen again. Does nothing without one.
    bool SetHostDown(bool down);

private:
    Settings m_Settings;
    internal::TempDir m_VersionDir;
    std::unique_ptr<Tarnwick::Tools::PackageHost> m_Host;
    std::unique_ptr<Apps::VersionService> m_Service;
};

}  // namespace Launcher
