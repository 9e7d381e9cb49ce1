// Figures for the launcher's own cost, against the version service and the package host on
// loopback (in-process), in deterministic frames:
//   1. main-thread time per frame while the download runs (10 files in parallel);
//   2. peak resident memory while 200 MiB download (files stream to disk);
//   3. time from the launcher scene to the start-up scene with nothing to download, beside
//      the version request and the manifest update alone.
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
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

long PeakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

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
    // A fresh launcher process as far as the launcher can tell (same data folder).
    void Begin() {
        Engine::Reset();
        Platform::Assets::AssetsManager::Destroy();
        GameCode::AssetPackageHelper::ResetForTests();
        GameCode::GameConfig::ResetForTests();
        Platform::Engine::Application::Reset();
        Platform::Engine::Application::SetPersistentDataPath(m_Root / "data");
        Platform::Engine::Resources::SetRoot(m_Root / "resources");
    }

private:
    fs::path m_Root;
    std::unique_ptr<Tarnwick::Tools::PackageHost> m_Host;
    std::unique_ptr<Apps::VersionService> m_Version;
};

bool StepUntil(const std::function<bool()>& done, double seconds, std::vector<double>* frameMs) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        auto t0 = Clock::now();
        Engine::Step();
        if (frameMs) frameMs->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return true;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

}  // namespace

int main() {
    Platform::Engine::LogCapture quiet;  // the launcher's own lines are not the figures
    fs::path root = fs::temp_directory_path() / "tarnwick-launcher-bench";
    long rssBefore = PeakRssKiB();
    World world(root, 200);
    long rssBuilt = PeakRssKiB();

    // 1 and 2: the first start downloads the data (200 MiB and the demo files).
    world.Begin();
    GameCode::LauncherScene::Register();
    Engine::LoadSceneNow(GameCode::LauncherScene::kName, Platform::Engine::LoadSceneMode::Single);
    StepUntil([] { return CurrentState() == "PatcherDownloadState"; }, 60, nullptr);
    std::vector<double> frameMs;
    auto t0 = Clock::now();
    bool done = StepUntil([] { return CurrentState() != "PatcherDownloadState"; }, 300, &frameMs);
    double downloadS = std::chrono::duration<double>(Clock::now() - t0).count();
    long rssDownload = PeakRssKiB();
    std::printf("download of 200 MiB + demo files: %s in %.2f s, %zu frames\n", done ? "done" : "NOT DONE",
                downloadS, frameMs.size());
    std::printf("  main-thread time per frame: mean %.3f ms, p50 %.3f ms, p99 %.3f ms, max %.3f ms "
                "(goal: under 1 ms of 16.7 ms)\n",
                frameMs.empty() ? 0.0 : std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / frameMs.size(),
                Percentile(frameMs, 0.5), Percentile(frameMs, 0.99), Percentile(frameMs, 1.0));
    std::printf("  peak resident memory: %.1f MiB before the download, %.1f MiB after (growth %.1f MiB; "
                "goal: under 64 MiB)\n",
                rssBuilt / 1024.0, rssDownload / 1024.0, (rssDownload - rssBuilt) / 1024.0);
    (void)rssBefore;

    // 3: a second start finds everything held: start to start-up scene, frames included.
    world.Begin();
    GameCode::LauncherScene::Register();
    auto s0 = Clock::now();
    Engine::LoadSceneNow(GameCode::LauncherScene::kName, Platform::Engine::LoadSceneMode::Single);
    std::int64_t f0 = Engine::FrameCount();
    bool opened = StepUntil([] { return CurrentState() == "PatcherFinishState" || !GameCode::Patcher::IsExist(); },
                            60, nullptr);
    double toFinish = std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
    std::int64_t frames = Engine::FrameCount() - f0;

    // the version request and the manifest update alone
    world.Begin();
    auto v0 = Clock::now();
    auto body = []() -> Platform::Tasks::Task<bool> {
        auto version = co_await GameCode::VersionHelper::GetVersion();
        GameCode::GameConfig::SetServerVersion(version);
        co_await GameCode::AssetPackageHelper::InitAsync();
        co_return co_await GameCode::AssetPackageHelper::UpdateManifest();
    };
    auto task = body();
    StepUntil([&] { return task.IsDone(); }, 60, nullptr);
    double alone = std::chrono::duration<double, std::milli>(Clock::now() - v0).count();
    std::printf("nothing to download: start to the finish state %s in %.1f ms over %lld frames "
                "(30 of them the simulated download)\n",
                opened ? "reached" : "NOT reached", toFinish, static_cast<long long>(frames));
    std::printf("  the version request and the manifest update alone: %.1f ms; the flow's own cost beyond "
                "them: %.1f ms\n",
                alone, toFinish - alone);
    return 0;
}
