// The whole update as a player's launcher does it, as one fresh process: starts the package
// online, asks the host for the version, reads and verifies the manifest, downloads every file
// it lists (10 at a time, 3 retries, each verified), and exits. The engine runs in real-time
// mode at 60 frames per second, as in the application. Timed from outside by whole_process.sh.
//   bench_assets_whole_process URL RESOURCES DATA
#include <cstdio>
#include <string>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Resources.h"
#include "support/TestRemote.h"

using namespace Platform::Assets;
using Platform::Engine::Engine;

namespace {
bool Wait(const std::shared_ptr<AsyncOperation>& op) {
    while (!op->IsDone()) Engine::Step();
    if (op->Status() != OperationStatus::Succeed) std::fprintf(stderr, "%s\n", op->Error().c_str());
    return op->Status() == OperationStatus::Succeed;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_assets_whole_process URL RESOURCES DATA\n");
        return 2;
    }
    Platform::Engine::Resources::SetRoot(argv[2]);
    Platform::Engine::Application::SetPersistentDataPath(argv[3]);
    Engine::SetMode(Platform::Engine::FrameMode::RealTime);
    Engine::SetTargetFrameRate(60);
    AssetsManager::Initialize();
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    HostPlayModeParameters p;
    p.RemoteServices = std::make_shared<TestSupport::TestRemote>(argv[1]);
    bool ok = Wait(package->InitializeAsync(p));
    std::shared_ptr<RequestPackageVersionOperation> version;
    if (ok) ok = Wait(version = package->RequestPackageVersionAsync());
    if (ok) ok = Wait(package->UpdatePackageManifestAsync(version->PackageVersion()));
    if (ok) {
        auto d = package->CreateResourceDownloader(10, 3);
        d->SetErrorCallback([](const std::string& f, const std::string& e) {
            std::fprintf(stderr, "failed %s: %s\n", f.c_str(), e.c_str());
        });
        d->BeginDownload();
        ok = Wait(d) && d->TotalDownloadCount() > 0;
    }
    Engine::Reset();
    return ok ? 0 : 1;
}
