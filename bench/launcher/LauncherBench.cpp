// Figures for the launcher's own cost, against the version service and the package host on
// loopback (in-process), in a real-time loop paced to 60 frames per second, as a player runs it:
//   1. frames and time from the launcher scene to the downloader's start on a first start
//      (package start, version request, manifest update, code and metadata loads), over
//      several rounds;
//   2. the main thread's CPU time per frame while the download runs (10 files in parallel),
//      beside the frame period of 16.7 ms;
//   3. peak resident memory while 200 MiB download (files stream to disk);
//   4. time from the launcher scene to the start-up scene with nothing to download, beside
//      the version request and the manifest update alone.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "PackageBuilder.h"
#include "PackageHost.h"
#include "VersionService.h"
#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/flow/LauncherScene.h"
#include "tarnwick/launcher/flow/Patcher.h"
#include "tarnwick/launcher/services/AssetPackageHelper.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/VersionHelper.h"
#include "tarnwick/platform/tasks/Task.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Platform::Engine::Engine;

namespace {

constexpr int kFps = 60;
constexpr double kFramePeriodMs = 1000.0 / kFps;

// The kernel's high-water mark for the process, which Linux gives in KiB. It never falls, so the
// difference of two calls shows only growth beyond the earlier peak, not memory in use at that
// moment.
long PeakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// CPU time of the calling thread, in milliseconds: what a frame costs the main thread, without
// the pacing sleep.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Class name of the state the patcher's machine is in, or an empty text while there is no patcher,
// machine or state. Waits compare this text, so renaming a state class means changing the names in
// main too.
std::string CurrentState() {
    if (!GameCode::Patcher::IsExist() || !GameCode::Patcher::I()->Fsm()) return "";
    auto cur = GameCode::Patcher::I()->Fsm()->CurState();
    return cur ? Tarnwick::Core::TypeOfObject(*cur).Name() : "";
}

// One launcher world on loopback with a package built from the demo assets plus `extraMiB`
// of data in 10 MiB files.
class World {
public:
    World(const fs::path& root, int extraMiB) : m_Root(root) {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(TW_DEMO_STAGE, root / "assets", fs::copy_options::recursive);
        std::string block(1 << 20, 'x');
        for (int i = 0; i * 10 < extraMiB; ++i) {
            std::ofstream out(root / "assets/Assets/Data" / ("big_" + std::to_string(i) + ".bin"),
                              std::ios::binary);
            for (int m = 0; m < 10; ++m) {
                block[0] = static_cast<char>('a' + i % 26);
                block[1] = static_cast<char>('a' + m);
                out << block;
            }
        }
        fs::create_directories(root / "resources/Config");
        fs::copy(fs::path(TW_CONTENT_DIR) / "Lang", root / "resources/Lang", fs::copy_options::recursive);
        Tarnwick::Tools::PackageBuilder::WriteKeyPair(root / "key.pem", root / "pub.pem");
        fs::copy_file(root / "pub.pem", root / "resources/Config/PackagePublicKey.txt");
        Tarnwick::Tools::BuildOptions b;
        b.Input = root / "assets";
        b.Output = root / "host";
        b.Version = "1";
        std::ifstream key(root / "key.pem");
        b.PrivateKeyPem.assign(std::istreambuf_iterator<char>(key), {});
        b.BuildinOut = root / "resources";
        b.BuildinPrefixes = {"Assets/HotFix", "Assets/Scenes"};
        Tarnwick::Tools::PackageBuilder::Build(b);
        m_Host = std::make_unique<Tarnwick::Tools::PackageHost>(root / "host");
        m_Host->Start();
        Apps::VersionService::Options o;
        o.VersionFile = root / "version.json";
        std::ofstream(o.VersionFile) << R"({"BuildTarget":"GOOGLE_ANDROID","BundleVersion":11,"ABUrl":")"
                                     << m_Host->BaseUrl() << "\"}";
        m_Version = std::make_unique<Apps::VersionService>(o);
        m_Version->Start();
        std::ofstream(root / "resources/Config/BuildTarget.json")
            << R"({"BuildTarget":"GOOGLE_ANDROID","ServerUrl":")" << m_Version->Url() << "\"}";
        std::ofstream(root / "resources/Config/GameConfig.json") << R"({"RepoVersion":0,"HotUpdate":1,"OnlineAB":1})";
    }
    ~World() {
        Engine::Reset();
        Platform::Assets::AssetsManager::Destroy();
        m_Host->Stop();
        m_Version->Stop();
        fs::remove_all(m_Root);
    }
    // A fresh launcher process as far as the launcher can tell, in a 60 fps paced loop; with
    // `firstStart` the data folder starts empty, so every file not shipped is downloaded.
    void Begin(bool firstStart) {
        Engine::Reset();
        Platform::Assets::AssetsManager::Destroy();
        GameCode::AssetPackageHelper::ResetForTests();
        GameCode::GameConfig::ResetForTests();
        Platform::Engine::Application::Reset();
        if (firstStart) fs::remove_all(m_Root / "data");
        Platform::Engine::Application::SetPersistentDataPath(m_Root / "data");
        Platform::Engine::Resources::SetRoot(m_Root / "resources");
        Engine::SetMode(Platform::Engine::FrameMode::RealTime);
        Engine::SetTargetFrameRate(kFps);
    }
    void StartLauncher() {
        GameCode::LauncherScene::Register();
        Engine::LoadSceneNow(GameCode::LauncherScene::kName, Platform::Engine::LoadSceneMode::Single);
    }

private:
    fs::path m_Root;
    std::unique_ptr<Tarnwick::Tools::PackageHost> m_Host;
    std::unique_ptr<Apps::VersionService> m_Version;
};

// Steps paced frames until `done` holds; with `cpuMs`, records each frame's main-thread CPU time.
bool StepUntil(const std::function<bool()>& done, double seconds, std::vector<double>* cpuMs = nullptr) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        double c0 = ThreadCpuMs();
        Engine::Step();
        if (cpuMs) cpuMs->push_back(ThreadCpuMs() - c0);
    }
    return true;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main() {
    Platform::Engine::LogCapture quiet;  // the launcher's own lines are not the figures
    fs::path root = fs::temp_directory_path() / "tarnwick-launcher-bench";
    World world(root, 200);
    long rssBuilt = PeakRssKiB();

    // 1: first starts up to the downloader's start (the download itself is cut by the reset
    // of the next round).
    constexpr int kRounds = 7;
    std::vector<double> startFrames, startMs;
    for (int r = 0; r < kRounds; ++r) {
        world.Begin(true);
        auto t0 = Clock::now();
        world.StartLauncher();
        std::int64_t f0 = Engine::FrameCount();
        if (!StepUntil([] { return CurrentState() == "PatcherDownloadState"; }, 60)) {
            std::printf("first start: the download state was NOT reached (state %s)\n", CurrentState().c_str());
            return 1;
        }
        startFrames.push_back(static_cast<double>(Engine::FrameCount() - f0));
        startMs.push_back(MsSince(t0));
    }
    std::printf("first start, launcher scene to the downloader's start, %d rounds at %d fps:\n", kRounds, kFps);
    std::printf("  frames: min %.0f, median %.0f, max %.0f\n", Percentile(startFrames, 0),
                Percentile(startFrames, 0.5), Percentile(startFrames, 1.0));
    std::printf("  time:   min %.1f ms, median %.1f ms, max %.1f ms\n", Percentile(startMs, 0),
                Percentile(startMs, 0.5), Percentile(startMs, 1.0));

    // 2 and 3: a first start that downloads the data (200 MiB and the demo files).
    world.Begin(true);
    world.StartLauncher();
    StepUntil([] { return CurrentState() == "PatcherDownloadState"; }, 60);
    std::vector<double> cpuMs;
    auto t0 = Clock::now();
    bool done = StepUntil([] { return CurrentState() != "PatcherDownloadState"; }, 300, &cpuMs);
    double downloadS = MsSince(t0) / 1e3;
    long rssDownload = PeakRssKiB();
    double mean = cpuMs.empty() ? 0.0 : std::accumulate(cpuMs.begin(), cpuMs.end(), 0.0) / static_cast<double>(cpuMs.size());
    std::printf("download of 200 MiB + demo files: %s in %.2f s, %zu frames at %d fps\n",
                done ? "done" : "NOT DONE", downloadS, cpuMs.size(), kFps);
    std::printf("  main-thread CPU time per frame: mean %.3f ms, p50 %.3f ms, p99 %.3f ms, max %.3f ms "
                "(goal: under 1 ms)\n",
                mean, Percentile(cpuMs, 0.5), Percentile(cpuMs, 0.99), Percentile(cpuMs, 1.0));
    std::printf("  share of the %.1f ms frame period: mean %.1f%%, p50 %.1f%%, p99 %.1f%%\n", kFramePeriodMs,
                100 * mean / kFramePeriodMs, 100 * Percentile(cpuMs, 0.5) / kFramePeriodMs,
                100 * Percentile(cpuMs, 0.99) / kFramePeriodMs);
    std::printf("  peak resident memory: %.1f MiB before the download, %.1f MiB after (growth %.1f MiB; "
                "goal: under 64 MiB)\n",
                rssBuilt / 1024.0, rssDownload / 1024.0, (rssDownload - rssBuilt) / 1024.0);

    // 4: a second start finds everything held: start to start-up scene, frames included.
    world.Begin(false);
    auto s0 = Clock::now();
    world.StartLauncher();
    std::int64_t f0 = Engine::FrameCount();
    bool opened = StepUntil([] { return CurrentState() == "PatcherFinishState" || !GameCode::Patcher::IsExist(); },
                            60);
    double toFinish = MsSince(s0);
    std::int64_t frames = Engine::FrameCount() - f0;

    // the version request and the manifest update alone
    world.Begin(false);
    auto v0 = Clock::now();
    auto body = []() -> Platform::Tasks::Task<bool> {
        auto version = co_await GameCode::VersionHelper::GetVersion();
        GameCode::GameConfig::SetServerVersion(version);
        co_await GameCode::AssetPackageHelper::InitAsync();
        co_return co_await GameCode::AssetPackageHelper::UpdateManifest();
    };
    auto task = body();
    std::int64_t a0 = Engine::FrameCount();
    StepUntil([&] { return task.IsDone(); }, 60);
    double alone = MsSince(v0);
    std::printf("nothing to download: start to the finish state %s in %.1f ms over %lld frames "
                "(30 of them the simulated download)\n",
                opened ? "reached" : "NOT reached", toFinish, static_cast<long long>(frames));
    std::printf("  the version request and the manifest update alone: %.1f ms over %lld frames; the flow's "
                "own cost beyond them: %.1f ms\n",
                alone, static_cast<long long>(Engine::FrameCount() - a0), toFinish - alone);
    return 0;
}
