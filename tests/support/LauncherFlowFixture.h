// A whole launcher on loopback for flow tests: the reference version service and the package
// host in-process, a package version built from the demo package's assets (optionally
// changed by the test), a resource folder with the configuration, language texts and the
// shipped files, a fresh data folder, and the launcher scene. Frames run in deterministic
// mode; every wait is bounded. Raised launcher events are recorded in order.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PackageBuilder.h"
#include "PackageHost.h"
#include "VersionService.h"
#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/codepatch/PatchHost.h"
#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/platform/codepatch/PatchRegistry.h"
#include "tarnwick/core/EntityEventHandler.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/flow/LauncherScene.h"
#include "tarnwick/launcher/flow/Patcher.h"
#include "tarnwick/platform/interp/MetadataRegistry.h"
#include "tarnwick/launcher/services/AnalyticsHelper.h"
#include "tarnwick/launcher/services/AssetPackageHelper.h"
#include "tarnwick/launcher/services/BuildinFileHelper.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "support/EngineFixture.h"
#include "support/FrameLoop.h"
#include "support/TempFolder.h"
#include "tarnwick/platform/ui/HeadlessPresenter.h"

namespace TestSupport {

namespace fs = std::filesystem;

struct RaisedEvent {
    GameCode::PatcherEventEnum event;
    std::shared_ptr<Tarnwick::Core::EventArgs> args;
    std::string stateWhenRaised;  // the machine's current state's class when it was raised
};

class LauncherFlowFixture : public TestSupport::EngineFixture {
protected:
    TempFolder temp;
    fs::path assets = temp.Path() / "assets";
    fs::path hostRoot = temp.Path() / "host";
    fs::path resources = temp.Path() / "resources";
    fs::path data = temp.Path() / "data";
    std::unique_ptr<Platform::Engine::LogCapture> log;
    std::unique_ptr<Apps::VersionService> version;
    std::unique_ptr<Tarnwick::Tools::PackageHost> host;
    std::vector<RaisedEvent> events;
    std::vector<std::string> openedUrls;
    int bundleVersion = 11;  // the service's application build number

    void SetUp() override {
        EngineFixture::SetUp();
        Platform::Engine::Application::Reset();
        Platform::Engine::Application::SetSystemLanguage(Platform::Engine::SystemLanguage::English);
        Platform::Engine::Application::SetOpenURLHandler(
            [this](const std::string& url) { openedUrls.push_back(url); });
        log = std::make_unique<Platform::Engine::LogCapture>();
        fs::copy(TW_DEMO_STAGE, assets, fs::copy_options::recursive);
        fs::create_directories(resources / "Config");
        fs::create_directories(data);
        Platform::Engine::Application::SetPersistentDataPath(data);
        Platform::Engine::Resources::SetRoot(resources);
        fs::copy(fs::path(TW_CONTENT_DIR) / "Lang", resources / "Lang", fs::copy_options::recursive);
        Tarnwick::Tools::PackageBuilder::WriteKeyPair(temp.Path() / "key.pem", temp.Path() / "pub.pem");
        fs::copy_file(temp.Path() / "pub.pem", resources / "Config/PackagePublicKey.txt");
        host = std::make_unique<Tarnwick::Tools::PackageHost>(hostRoot);
        ASSERT_TRUE(host->Start());
        Apps::VersionService::Options o;
        o.VersionFile = temp.Path() / "version.json";
        version = std::make_unique<Apps::VersionService>(o);
        version->Start();
        WriteVersionFile();
        temp.Write("resources/Config/BuildTarget.json",
                   R"({"BuildTarget":"GOOGLE_ANDROID","ServerUrl":")" + version->Url() + "\"}");
        temp.Write("resources/Config/GameConfig.json", R"({"RepoVersion":0,"HotUpdate":1,"OnlineAB":1})");
        ResetProcessState();
    }

    // What a launcher keeps for the process, forgotten so that every test starts like a fresh
    // process also when the tests of a program run in one.
    static void ResetProcessState() {
        Platform::Assets::AssetsManager::Destroy();
        GameCode::GameConfig::ResetForTests();
        GameCode::AnalyticsHelper::ResetForTests();
        GameCode::AssetPackageHelper::ResetForTests();
        GameCode::BuildinFileHelper::ResetForTests();
        Platform::Interp::MetadataRegistry::Clear();
        Platform::CodePatch::PatchRegistry::Clear();
        Platform::CodePatch::PatchHost::Clear();
        Platform::CodePatch::PatchLoader::ResetSettings();
    }

    void TearDown() override {
        EngineFixture::TearDown();
        Platform::Assets::AssetsManager::Destroy();
        if (host) host->Stop();
        if (version) version->Stop();
        ResetProcessState();
        Platform::Engine::Application::Reset();
    }

    void WriteVersionFile(const std::string& apkUrl = "https://updates.example/app") {
        temp.Write("version.json", R"({"BuildTarget":"GOOGLE_ANDROID","BundleVersion":)" +
                                       std::to_string(bundleVersion) + R"(,"PatchVersion":3,"ABUrl":")" +
                                       host->BaseUrl() + R"(","ApkUrl":")" + apkUrl + "\"}");
    }

    // Builds version `v` of the package from the assets folder (which the test may change
    // first); the code, metadata and scene ship inside the application.
    void BuildPackage(const std::string& v = "1") {
        Tarnwick::Tools::BuildOptions b;
        b.Input = assets;
        b.Output = hostRoot;
        b.Version = v;
        b.PrivateKeyPem = temp.Read("key.pem");
        b.BuildinOut = resources;
        b.BuildinPrefixes = {"Assets/HotFix", "Assets/Scenes"};
        Tarnwick::Tools::PackageBuilder::Build(b);
    }

    // Ships `source` as the package's code patch (build the package after it).
    void ShipPatch(const std::string& source) {
        std::ofstream(assets / "Assets/HotFix/Code/Android/HotFix.bytes") << source;
    }

    // Makes the launcher scene; the driver wakes and records every event raised on its hub.
    void StartLauncher() {
        GameCode::LauncherScene::Register();
        Platform::Engine::Engine::LoadSceneNow(GameCode::LauncherScene::kName,
                                               Platform::Engine::LoadSceneMode::Single);
        auto* patcher = GameCode::Patcher::I();
        for (int e = 0; e <= 7; ++e) {
            auto key = static_cast<GameCode::PatcherEventEnum>(e);
            patcher->Event().AddHandler(
                key, Tarnwick::Core::EntityEventHandler::From(
                         [this, key](const std::shared_ptr<Tarnwick::Core::EventArgs>& args) {
                             auto cur = GameCode::Patcher::I()->Fsm()->CurState();
                             events.push_back({key, args,
                                               cur ? Tarnwick::Core::TypeOfObject(*cur).Name() : ""});
                         }));
        }
    }

    std::string CurrentState() const {
        if (!GameCode::Patcher::IsExist()) return "";
        auto& fsm = GameCode::Patcher::I()->Fsm();
        if (!fsm) return "";
        auto cur = fsm->CurState();
        return cur ? Tarnwick::Core::TypeOfObject(*cur).Name() : "";
    }

    bool RunUntilState(const std::string& state, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        return RunFramesUntil([&] { return CurrentState() == state; }, bound);
    }

    std::vector<GameCode::PatcherEventEnum> EventKinds() const {
        std::vector<GameCode::PatcherEventEnum> out;
        for (auto& e : events) out.push_back(e.event);
        return out;
    }

    int Count(GameCode::PatcherEventEnum kind) const {
        int n = 0;
        for (auto& e : events) n += e.event == kind;
        return n;
    }

    std::vector<std::string> VisibleTexts() const { return Platform::UI::HeadlessPresenter::VisibleTexts(); }
};

}  // namespace TestSupport
