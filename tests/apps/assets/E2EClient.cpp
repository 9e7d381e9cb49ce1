// A client run of the asset-package manager for the end-to-end scripts: starts a package
// online against a host, requests the version, updates the manifest, downloads what is
// missing with progress, loads a text asset, and checks the counts it is told to expect.
//
//   assets_e2e_client --url BASE --data DIR --resources DIR --expect-version V
//                     --expect-downloads N --location LOC --expect-text TEXT
// Exits 0 when every expectation holds; prints what it saw.
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Resources.h"
#include "support/FrameLoop.h"
#include "support/TestRemote.h"

using namespace Platform::Assets;
using Platform::Engine::Engine;

namespace {

using Remote = TestSupport::TestRemote;

bool Run(const std::shared_ptr<AsyncOperation>& op, const char* what) {
    TestSupport::RunFramesUntil([&] { return op->IsDone(); }, std::chrono::seconds(60));
    bool ok = op->Status() == OperationStatus::Succeed;
    std::cout << what << ": " << StatusName(op->Status()) << (ok ? "" : " " + op->Error()) << "\n";
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> a;
    // Arguments are read in pairs of option and value. A last option without a value is ignored:
    // with argc 4, i = 3 fails the test 3 + 1 < 4. An option that was not given later reads as an
    // empty string.
    for (int i = 1; i + 1 < argc; i += 2) a[argv[i]] = argv[i + 1];
    Platform::Engine::Resources::SetRoot(a["--resources"]);
    Platform::Engine::Application::SetPersistentDataPath(a["--data"]);
    AssetsManager::Initialize();
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    HostPlayModeParameters p;
    p.RemoteServices = std::make_shared<Remote>(a["--url"]);
    // Wrong values are counted and the run goes on, so one run can report several; a failed step
    // returns at once because the later steps build on it.
    int failures = 0;
    if (!Run(package->InitializeAsync(p), "initialise")) return 1;
    auto version = package->RequestPackageVersionAsync(true, 30);
    if (!Run(version, "version")) return 1;
    if (version->PackageVersion() != a["--expect-version"]) {
        std::cout << "version " << version->PackageVersion() << ", expected "
                  << a["--expect-version"] << "\n";
        ++failures;
    }
    if (!Run(package->UpdatePackageManifestAsync(version->PackageVersion(), true, 30), "manifest"))
        return 1;
    auto downloader = package->CreateResourceDownloader(10, 3);
    int reports = 0;
    std::int64_t lastBytes = 0;
    // The callbacks capture locals by reference, so those must outlive the download. Both are set
    // before BeginDownload so that no report is missed.
    downloader->SetProgressCallback([&](int, int, std::int64_t, std::int64_t bytes) {
        ++reports;
        lastBytes = bytes;
    });
    downloader->SetErrorCallback([&](const std::string& f, const std::string& e) {
        std::cout << "error report: " << f << ": " << e << "\n";
    });
    std::cout << "to download: " << downloader->TotalDownloadCount() << " files, "
              << downloader->TotalDownloadBytes() << " bytes\n";
    // Compared as text, so the expected count must be written in plain decimal form: 3 matches, 03
    // does not.
    if (std::to_string(downloader->TotalDownloadCount()) != a["--expect-downloads"]) ++failures;
    downloader->BeginDownload();
    if (!Run(downloader, "download")) return 1;
    // With nothing to download, no progress report is required. Otherwise at least one must have
    // come, and the last must carry the full byte total.
    if (downloader->TotalDownloadCount() > 0 &&
        (reports == 0 || lastBytes != downloader->TotalDownloadBytes())) {
        std::cout << "progress: " << reports << " reports, last " << lastBytes << " bytes\n";
        ++failures;
    }
    auto asset = package->LoadAssetAsync(a["--location"]);
    if (!Run(asset, "load")) return 1;
    if (asset->AssetObject()->Text() != a["--expect-text"]) {
        std::cout << "text '" << asset->AssetObject()->Text() << "', expected '"
                  << a["--expect-text"] << "'\n";
        ++failures;
    }
    // Resets the engine while the locals captured by the callbacks still exist.
    Engine::Reset();
    std::cout << (failures ? "FAILED" : "OK") << "\n";
    return failures ? 1 : 0;
}
