// The launcher's asset-package start and manifest update, against packages built with the
// package tool and served on loopback: the start runs once, the offline and online
// parameters, the remote addresses, the one error line of each failed step, and a package
// that already existed.
#include "tarnwick/core/Errors.h"
#include "platform/assets/AssetsTestSupport.h"
#include "tarnwick/launcher/services/AssetPackageHelper.h"
#include "tarnwick/launcher/services/BuildinFileHelper.h"
#include "tarnwick/launcher/services/GameConfig.h"

using namespace AssetsTest;
using GameCode::AssetPackageHelper;
using GameCode::GameConfig;
using Platform::Tasks::Task;

namespace {

// Starts and updates the launcher's default package against the fixture's loopback host. A test
// builds a package, writes and loads the configuration, then runs InitAsync and UpdateManifest to
// completion by stepping the engine. The helper, the configuration and the assets manager keep
// process-wide state, so setup clears all three after the base fixture is ready.
class AssetPackageHelperTest : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        AssetPackageHelper::ResetForTests();
        GameCode::BuildinFileHelper::ResetForTests();
        GameConfig::ResetForTests();
        // A package left in the manager would be found and reused by the next start, which then
        // would not make it the default.
        Platform::Assets::AssetsManager::Destroy();
    }
    void TearDown() override {
        PackageFixture::TearDown();
        AssetPackageHelper::ResetForTests();
        GameConfig::ResetForTests();
    }
    // The configuration resources, with the package address the version service answers.
    void Configure(bool online, std::optional<std::string> abUrl = std::nullopt) {
        WriteText(resources / "Config/BuildTarget.json",
                  R"({"BuildTarget":"DEBUG_ANDROID","ServerUrl":"http://127.0.0.1:1"})");
        WriteText(resources / "Config/GameConfig.json",
                  std::string(R"({"RepoVersion":0,"HotUpdate":1,"OnlineAB":)") +
                      (online ? "1" : "0") + "}");
        // Both files have to be written before this call, which reads them. The server version is
        // set directly afterwards, so no version request is needed.
        GameConfig::LoadConfig();
        if (online) {
            GameCode::Version v;
            // The choice depends on presence, not content: an empty string is kept as the address,
            // while nullopt is replaced by the loopback host's address.
            v.ABUrl = abUrl ? abUrl : std::optional<std::string>(host->BaseUrl());
            GameConfig::SetServerVersion(v);
        }
    }
    template <class T>
    void Finish(Task<T>& t) {
        ASSERT_TRUE(StepUntil([&] { return t.IsDone(); })) << "task still running";
    }
    std::shared_ptr<AssetPackage> Started() {
        auto t = AssetPackageHelper::InitAsync();
        Finish(t);
        return t.Result();
    }
    bool Updated() {
        auto t = AssetPackageHelper::UpdateManifest();
        Finish(t);
        return t.Result();
    }
};

}  // namespace

TEST_F(AssetPackageHelperTest, TheStartRunsOnceAndALaterCallDoesNotWait) {
    Build("1", {{"Assets/a.txt", "alpha"}}, true);
    Configure(false);
    EXPECT_FALSE(AssetPackageHelper::IsInited());
    auto first = AssetPackageHelper::InitAsync();
    // InitAsync runs synchronously up to its first wait, so the flag is already set when the call
    // returns. It means that a start was begun, not that the package is ready.
    EXPECT_TRUE(AssetPackageHelper::IsInited()) << "set at the beginning of the first call";
    EXPECT_FALSE(first.IsDone()) << "the package's initialisation is still running";
    // The second call returns the stored package at once, even though its initialisation is
    // unfinished. A caller that needs a usable package has to wait for the first task.
    auto second = AssetPackageHelper::InitAsync();
    ASSERT_TRUE(second.IsDone()) << "completes before the first";
    EXPECT_FALSE(first.IsDone());
    Finish(first);
    auto package = first.Result();
    EXPECT_EQ(second.Result(), package);
    auto third = AssetPackageHelper::InitAsync();
    ASSERT_TRUE(third.IsDone());
    EXPECT_EQ(third.Result(), package);
    EXPECT_EQ(package->InitializeCalls(), 1) << "the manager initialised the package once";
    EXPECT_EQ(package->PackageName(), "DefaultPackage");
    EXPECT_EQ(AssetPackageHelper::DefaultPackage(), package);
    EXPECT_EQ(AssetsManager::DefaultPackage(), package) << "a created package is the default";
}

TEST_F(AssetPackageHelperTest, OfflineHasNeitherRemoteServiceNorQuery) {
    Build("1", {{"Assets/a.txt", "alpha"}}, true);
    Configure(false);
    auto package = Started();
    EXPECT_EQ(package->Mode(), PlayMode::Offline);
    EXPECT_EQ(package->RemoteServices(), nullptr);
    EXPECT_EQ(package->BuildinQueryServices(), nullptr);
    EXPECT_EQ(package->InitializeStatus(), OperationStatus::Succeed);
    // Offline, the update succeeds with no remote service to ask.
    EXPECT_TRUE(Updated());
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AssetPackageHelperTest, OnlineAddressesJoinHostSlashAndFileName) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"http://h/p", "http://h/p/F.bytes"},
        {"http://h/p/", "http://h/p//F.bytes"},
        {"", "/F.bytes"},
        {std::nullopt, "/F.bytes"},
    };
    for (const auto& [abUrl, expected] : cases) {
        SCOPED_TRACE(abUrl.value_or("(absent)"));
        // Without this reset InitAsync would return the package stored by the previous case, with
        // that case's address.
        AssetPackageHelper::ResetForTests();
        Engine::Reset();
        GameConfig::ResetForTests();
        // The absent case is passed as an empty string because Configure would turn nullopt into
        // the host's address; the version set just below then removes the address altogether.
        Configure(true, abUrl ? abUrl : std::optional<std::string>(std::string()));
        if (!abUrl) {
            GameCode::Version v;  // no package address at all
            GameConfig::SetServerVersion(v);
        }
        auto package = Started();
        EXPECT_EQ(package->Mode(), PlayMode::Online);
        ASSERT_NE(package->RemoteServices(), nullptr);
        ASSERT_NE(package->BuildinQueryServices(), nullptr);
        EXPECT_EQ(package->RemoteServices()->GetRemoteMainURL("F.bytes"), expected);
        // The fallback address equals the main one, so a failed request is tried again at the same
        // place.
        EXPECT_EQ(package->RemoteServices()->GetRemoteFallbackURL("F.bytes"), expected);
    }
}

TEST_F(AssetPackageHelperTest, OnlineWithoutAVersionAnswerFaultsTheStart) {
    Configure(true);
    // Configure has just stored a version answer; removing it leaves an online configuration with
    // no package address to read, and the start faults.
    GameConfig::SetServerVersion(std::nullopt);
    auto t = AssetPackageHelper::InitAsync();
    Finish(t);
    EXPECT_THROW(t.Result(), Tarnwick::Core::NullReferenceError);
    EXPECT_TRUE(AssetPackageHelper::IsInited());
    EXPECT_NE(AssetPackageHelper::DefaultPackage(), nullptr) << "what was stored stays";
    // The begun flag survives the fault, so another call completes immediately with no new
    // attempt. Only ResetForTests clears the way for one here.
    auto again = AssetPackageHelper::InitAsync();
    ASSERT_TRUE(again.IsDone()) << "a failed start is not repeated";
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AssetPackageHelperTest, OnlineStartAndUpdate) {
    Build("4", {{"Assets/a.txt", "alpha"}, {"Assets/b.txt", "bravo"}});
    Configure(true);
    auto package = Started();
    EXPECT_TRUE(Updated());
    EXPECT_EQ(package->GetPackageVersion(), "4");
    // The version request carries a query string after the file name.
    EXPECT_NE(host->LastTarget("/DefaultPackage.version").find('?'), std::string::npos);
    // This package was built without shipping files, so both assets remain to be downloaded.
    EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 2);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(AssetPackageHelperTest, EachFailedStepWritesOneErrorLine) {
    const std::string manifestPath = "/" + PackageManifest::ManifestFileName("DefaultPackage", "4");
    struct Case {
        const char* what;
        std::function<void(Tarnwick::Tools::PackageHost&)> fault;
        const char* line;
        // How many times the manifest may be requested. A failed version step ends the update
        // before the manifest, hence 0; a missing manifest is asked for at the main and the
        // fallback address, which share one path on this host, hence 2.
        int manifestRequests;
    };
    const Case cases[] = {
        {"host down", [](auto& h) { h.SetDown(true); },
         "Unable to get asset bundle version: Failed", 0},
        {"version file missing", [](auto& h) { h.FailFile("DefaultPackage.version"); },
         "Unable to get asset bundle version: Failed", 0},
        {"manifest missing", [](auto& h) { h.FailFile("DefaultPackage_4.manifest"); },
         "Unable to update asset bundle manifest: Failed", 2},  // main, then fallback
    };
    Build("4", {{"Assets/a.txt", "alpha"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssetPackageHelper::ResetForTests();
        Engine::Reset();
        // Each case ends with a successful update, and files saved by it could otherwise spare the
        // next case its requests.
        fs::remove_all(data);  // nothing saved by the case before
        host->SetDown(false);
        host->ClearFaults();
        Configure(true);
        Started();
        // The host's count keeps growing over the cases, so the check uses the difference from
        // this point.
        int before = host->RequestCount(manifestPath);
        // The fault is set after the start has finished, so it can affect only the update.
        c.fault(*host);
        log.Clear();
        EXPECT_FALSE(Updated());
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.line});
        EXPECT_EQ(host->RequestCount(manifestPath) - before, c.manifestRequests);
        // Each call is independent: once the host answers again, it succeeds.
        host->SetDown(false);
        host->ClearFaults();
        EXPECT_TRUE(Updated());
    }
}

TEST_F(AssetPackageHelperTest, APackageThatAlreadyExistedIsReusedAndNotMadeTheDefault) {
    Build("1", {{"Assets/a.txt", "alpha"}}, true);
    Configure(false);
    AssetsManager::Initialize();
    // Creating the package first makes the start find it instead of creating it. Becoming the
    // default is tied to creation, so the manager still has no default package afterwards.
    auto existing = AssetsManager::CreatePackage("DefaultPackage");
    auto package = Started();
    EXPECT_EQ(package, existing);
    EXPECT_EQ(AssetsManager::DefaultPackage(), nullptr);
}

TEST_F(AssetPackageHelperTest, UpdatingBeforeAnyStartFaults) {
    auto t = AssetPackageHelper::UpdateManifest();
    // No engine step is needed: with no stored package the task faults straight away and holds the
    // error until Result is called.
    ASSERT_TRUE(t.IsDone());
    EXPECT_THROW(t.Result(), Tarnwick::Core::NullReferenceError);
}

TEST_F(AssetPackageHelperTest, TheQueryAnswersThroughTheBuiltInFileIndex) {
    // Both assets go into the package, but the folder filter ships just the one under
    // "Assets/Code/" with the application.
    auto built = Build("1", {{"Assets/Code/Game.bytes", "code"}, {"Assets/a.txt", "alpha"}}, true,
                       {"Assets/Code/"});
    Configure(true);
    auto package = Started();
    auto query = package->BuildinQueryServices();
    // The query takes the built file's name, not the asset's path, so the name is looked up from
    // the build result.
    std::string shipped = FileOf(built, "Assets/Code/Game.bytes");
    EXPECT_TRUE(query->Query("DefaultPackage", shipped, "whatever"));
    EXPECT_FALSE(query->Query("DefaultPackage", FileOf(built, "Assets/a.txt"), ""));
    // The same file name under another package name is not found, so the package name is part of
    // the answer.
    EXPECT_FALSE(query->Query("Other", shipped, ""));
    // The shipped file counts as held once the manifest is current.
    EXPECT_TRUE(Updated());
    EXPECT_TRUE(package->IsHeld("Assets/Code/Game.bytes"));
    // Two assets in the manifest less the one shipped leaves one to download.
    EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 1);
}
