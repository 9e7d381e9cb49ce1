/*
 * Builds the chain from the back: the package host starts first because its address goes into the
 * JSON version record, and the version service starts last because it is given that record's file.
 * Both ports are picked at start, so VersionUrl and PackageUrl give the servers' addresses only
 * after Start. Stop halts the servers but keeps the objects.
 */
#include "EmbeddedDefault.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "PackageHost.h"
#include "VersionService.h"

namespace Launcher {

namespace fs = std::filesystem;

EmbeddedDefault::EmbeddedDefault(Settings settings)
    : m_Settings(std::move(settings)), m_VersionDir("tarnwick-version-") {}

EmbeddedDefault::~EmbeddedDefault() {
    Stop();
}

void EmbeddedDefault::Start() {
    if (m_Settings.PackageUrl.empty()) {
        // With the error code overload a missing or unreadable folder counts as "no package" and
        // gets the message below, not a filesystem exception.
        std::error_code ec;
        if (!fs::is_regular_file(m_Settings.PackageDir / "DefaultPackage.version", ec))
            throw std::runtime_error("no package to serve in " + m_Settings.PackageDir.string() +
                                     " (build the demo_package target, or give --package-dir)");
        m_Host = std::make_unique<Tarnwick::Tools::PackageHost>(m_Settings.PackageDir);
        if (!m_Host->Start("127.0.0.1", 0)) {
            m_Host.reset();
            throw std::runtime_error("the embedded package host cannot listen on 127.0.0.1");
        }
    }

    nlohmann::json record = {
        {"BuildTarget", m_Settings.BuildTarget},
        {"BundleVersion", m_Settings.BundleVersion},
        {"PatchVersion", 0},
        {"ABUrl", PackageUrl()},
        {"Servers", nlohmann::json::array()},
        {"Notices", nlohmann::json::array()},
    };
    fs::path versionFile = m_VersionDir.Path() / "version.json";
    {
        // The inner scope closes the file before the service gets its path. A failed open also
        // ends up in the flush test, since the stream stays failed.
        std::ofstream out(versionFile, std::ios::binary | std::ios::trunc);
        out << record.dump(2) << '\n';
        if (!out.flush()) {
            Stop();
            throw std::runtime_error("cannot write the version file " + versionFile.string());
        }
    }

    Apps::VersionService::Options o;
    o.Host = "127.0.0.1";
    o.Port = 0;
    o.VersionFile = versionFile;
    m_Service = std::make_unique<Apps::VersionService>(o);
    try {
        m_Service->Start();
    } catch (const std::exception& e) {
        // Dropped first, so that Stop below halts only the package host and not a service that
        // failed to start.
        m_Service.reset();
        Stop();
        throw std::runtime_error(std::string("the embedded version service cannot start: ") +
                                 e.what());
    }
}

void EmbeddedDefault::Stop() {
    if (m_Service) m_Service->Stop();
    if (m_Host) m_Host->Stop();
}

std::string EmbeddedDefault::VersionUrl() const {
    return m_Service ? m_Service->Url() : "";
}

std::string EmbeddedDefault::PackageUrl() const {
    return m_Host ? m_Host->BaseUrl() : m_Settings.PackageUrl;
}

void EmbeddedDefault::SetHostStall(bool on) {
    if (m_Host) m_Host->SetStall(on);
}

bool EmbeddedDefault::SetHostDown(bool down) {
    // Without an embedded host there is nothing to fail, so the answer is true.
    return !m_Host || m_Host->SetDown(down);
}

}  // namespace Launcher
