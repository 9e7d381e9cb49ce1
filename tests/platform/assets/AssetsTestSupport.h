// Shared set-up for the asset-package tests: a temporary application (resource and data
// folders, the package public key), packages built with the package tool and served by a
// package host on loopback, and bounded waits that step frames.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "PackageBuilder.h"
#include "PackageHost.h"
#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/assets/BuildinFiles.h"
#include "tarnwick/platform/assets/Signature.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/Resources.h"
#include "support/EngineFixture.h"
#include "support/FrameLoop.h"
#include "support/TempFolder.h"
#include "support/TestRemote.h"

namespace Platform::Assets {
inline void PrintTo(OperationStatus s, std::ostream* os) {
    *os << StatusName(s);
}
}  // namespace Platform::Assets

namespace AssetsTest {

namespace fs = std::filesystem;
using namespace Platform::Assets;
using Platform::Engine::Engine;

using TestSupport::TempFolder;

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Steps frames until `done` holds or `seconds` of wall time have passed.
inline bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
    return TestSupport::RunFramesUntil(
        done, std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::duration<double>(seconds)));
}

using TestSupport::TestRemote;

// A new run in the same process: the engine reset (which ends the asset manager with every
// package) and the asset manager started afresh.
inline void RestartEngine() {
    Engine::Reset();
    AssetsManager::Initialize();
}

// Answers from a fixed set of shipped names.
class TestQuery : public IBuildinQueryServices {
public:
    std::map<std::string, std::string> shipped;  // file name -> crc text
    int calls = 0;
    bool Query(const std::string&, const std::string& fileName, const std::string& crc) override {
        ++calls;
        auto it = shipped.find(fileName);
        return it != shipped.end() && (it->second.empty() || it->second == crc);
    }
};

using Files = std::map<std::string, std::string>;  // location -> content

// Game code and one data file.
inline Files Two() {
    return {{"Assets/Code/Game.bytes", "game code"}, {"Assets/Data/a.txt", "alpha"}};
}

class PackageFixture : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        resources = temp.Path() / "Resources";
        data = temp.Path() / "Data";
        hostDir = temp.Path() / "Host";
        assetsDir = temp.Path() / "Assets";
        Platform::Engine::Resources::SetRoot(resources);
        Platform::Engine::Application::SetPersistentDataPath(data);
        keys = Signature::GenerateKeyPair();
        WriteText(resources / "Config/PackagePublicKey.txt", keys.PublicPem);
        fs::create_directories(hostDir);
        host = std::make_unique<Tarnwick::Tools::PackageHost>(hostDir);
        ASSERT_TRUE(host->Start());
        AssetsManager::Initialize();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        host->Stop();
    }

    // Builds a version from `files` into the host folder (and ships it when `buildin`).
    Tarnwick::Tools::BuildResult Build(const std::string& version, const Files& files,
                                       bool buildin = false, std::vector<std::string> ship = {}) {
        std::error_code ec;
        fs::remove_all(assetsDir, ec);
        for (const auto& [location, content] : files) WriteText(assetsDir / location, content);
        Tarnwick::Tools::BuildOptions o;
        o.Input = assetsDir;
        o.Output = hostDir;
        o.Version = version;
        o.PrivateKeyPem = keys.PrivatePem;
        if (buildin) o.BuildinOut = resources;
        o.BuildinPrefixes = std::move(ship);
        return Tarnwick::Tools::PackageBuilder::Build(o);
    }

    // Publishes the content of `from` under `version` (a release that goes back).
    Tarnwick::Tools::BuildResult Republish(const std::string& from, const std::string& version) {
        Tarnwick::Tools::BuildOptions o;
        o.Output = hostDir;
        o.Version = version;
        o.FromVersion = from;
        o.PrivateKeyPem = keys.PrivatePem;
        return Tarnwick::Tools::PackageBuilder::Build(o);
    }

    // Whether a line of the log holds every one of `parts`.
    bool Logged(std::initializer_list<std::string> parts) const {
        for (const auto& line : log.Lines()) {
            bool all = true;
            for (const auto& p : parts) all = all && line.text.find(p) != std::string::npos;
            if (all) return true;
        }
        return false;
    }

    HostPlayModeParameters Online(std::shared_ptr<IBuildinQueryServices> query = nullptr) {
        HostPlayModeParameters p;
        p.RemoteServices = std::make_shared<TestRemote>(host->BaseUrl(), host->BaseUrl());
        p.BuildinQueryServices = std::move(query);
        p.Transfer.StallSeconds = 5;
        return p;
    }

    template <class Op>
    void Wait(const std::shared_ptr<Op>& op, double seconds = 20) {
        ASSERT_TRUE(StepUntil([&] { return op->IsDone(); }, seconds)) << "operation still running";
    }

    // A started package, initialised online, with the manifest of `version` current.
    std::shared_ptr<AssetPackage> Updated(const std::string& version,
                                          HostPlayModeParameters p = {}) {
        if (!p.RemoteServices) p = Online();
        auto package = AssetsManager::TryGetPackage("DefaultPackage");
        if (!package) package = AssetsManager::CreatePackage("DefaultPackage");
        auto init = package->InitializeAsync(p);
        Wait(init);
        EXPECT_EQ(init->Status(), OperationStatus::Succeed) << init->Error();
        auto update = package->UpdatePackageManifestAsync(version);
        Wait(update);
        EXPECT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();
        return package;
    }

    // Runs a downloader to its end; returns the error reports it made.
    std::vector<std::pair<std::string, std::string>> RunDownload(
        const std::shared_ptr<ResourceDownloader>& d, double seconds = 30) {
        std::vector<std::pair<std::string, std::string>> errors;
        d->SetErrorCallback(
            [&](const std::string& f, const std::string& e) { errors.emplace_back(f, e); });
        d->BeginDownload();
        Wait(d, seconds);
        return errors;
    }

    static std::string FileOf(const Tarnwick::Tools::BuildResult& r, const std::string& location) {
        const ManifestFile* f = r.Manifest.FindByLocation(location);
        return f ? f->Name : std::string();
    }

    TempFolder temp;
    fs::path resources, data, hostDir, assetsDir;
    KeyPair keys;
    std::unique_ptr<Tarnwick::Tools::PackageHost> host;
    Platform::Engine::LogCapture log;
};

// How many entries a folder holds (0 when it is missing).
inline int CountFiles(const fs::path& dir) {
    std::error_code ec;
    int n = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace AssetsTest
