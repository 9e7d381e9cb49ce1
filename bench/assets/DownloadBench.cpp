// Downloads every file of a package's manifest from a host with the downloader (10 in
// parallel, 3 retries), the engine in real-time mode at 60 frames per second as in the
// application, and prints the wall time, the CPU time of the whole process and the
// throughput. Used by run_download_bench.sh.
//   bench_assets_download URL RESOURCES DATA
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Resources.h"

using namespace Platform::Assets;
using Platform::Engine::Engine;

namespace {
// Runs the update steps in order (initialise the package, ask for its version, load that version's
// manifest, download) and measures only the last one. Each step is an asynchronous operation that
// Wait drives by stepping the engine on the main thread, and a step that fails before the download
// ends the program with status 1. Remote builds both the main and the fallback URL from the same
// base, so a retry goes to the same host either way.
class Remote : public IRemoteServices {
public:
    explicit Remote(std::string base) : m_Base(std::move(base)) {}
    std::string GetRemoteMainURL(const std::string& f) override { return m_Base + "/" + f; }
    std::string GetRemoteFallbackURL(const std::string& f) override { return m_Base + "/" + f; }

private:
    std::string m_Base;
};

// User plus system time of all threads so far: 1 s + 2 s and 300,000 + 400,000 microseconds give
// 3.7. Only the difference of two calls is meaningful here.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool Wait(const std::shared_ptr<AsyncOperation>& op) {
    while (!op->IsDone()) Engine::Step();
    return op->Status() == OperationStatus::Succeed;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_assets_download URL RESOURCES DATA\n");
        return 2;
    }
    Platform::Engine::Resources::SetRoot(argv[2]);
    Platform::Engine::Application::SetPersistentDataPath(argv[3]);
    Engine::SetMode(Platform::Engine::FrameMode::RealTime);
    Engine::SetTargetFrameRate(60);
    AssetsManager::Initialize();
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    HostPlayModeParameters p;
    p.RemoteServices = std::make_shared<Remote>(argv[1]);
    if (!Wait(package->InitializeAsync(p))) return 1;
    auto version = package->RequestPackageVersionAsync();
    if (!Wait(version)) return 1;
    auto update = package->UpdatePackageManifestAsync(version->PackageVersion());
    if (!Wait(update)) {
        std::fprintf(stderr, "%s\n", update->Error().c_str());
        return 1;
    }
    // Created after the manifest update, whose file list it works from; the arguments are the
    // parallel downloads and the retries.
    auto d = package->CreateResourceDownloader(10, 3);
    d->SetErrorCallback([](const std::string& f, const std::string& e) {
        std::fprintf(stderr, "failed %s: %s\n", f.c_str(), e.c_str());
    });
    // Both clocks start after the setup, so start-up and manifest work stay out of the figures.
    double cpu0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    d->BeginDownload();
    // A failure does not return early: the figures are still printed, marked FAILED, and the exit
    // status tells.
    bool ok = Wait(d);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = CpuSeconds() - cpu0;
    // Megabytes are decimal. For example, 500 MB in 2 s with 1 s of CPU prints 250 MB/s and 2
    // ms/MB.
    double mb = static_cast<double>(d->TotalDownloadBytes()) / 1e6;
    std::printf("downloader %s: %d files, %.1f MB in %.3f s = %.0f MB/s, CPU %.3f s (%.2f ms/MB)\n",
                ok ? "ok" : "FAILED", d->TotalDownloadCount(), mb, wall, mb / wall, cpu,
                1000 * cpu / mb);
    Engine::Reset();
    return ok ? 0 : 1;
}
