// A package online against a package host on loopback: initialisation, the version
// request, the manifest update, downloads with progress, loads, and a second version.
#include "AssetsTestSupport.h"
#include "tarnwick/platform/assets/CacheStore.h"

using namespace AssetsTest;

namespace {

// Contents are picked with their sizes in mind: 7, 300000, 12, 5 and 5 bytes, 300029 in all.
// Counts and byte sums in the tests below rest on these five entries, so a file added or resized
// here changes the expected numbers there.
Files Version1() {
    return {{"Assets/HotFix/Code/Android/HotFix.bytes", "patch-1"},
            {"Assets/HotFix/Code/Android/Game.bytes", std::string(300000, 'g')},
            {"Assets/Scenes/StartupScene.scene", "StartupScene"},
            {"Assets/Data/a.txt", "alpha"},
            {"Assets/Data/b.txt", "bravo"}};
}

class AssetPackageTest : public PackageFixture {};

}  // namespace

// Walks one package through its whole life in the order it needs: initialise, ask the version,
// update the manifest, download, load. Each ASSERT stops the test where a later step would have
// nothing to work on.
TEST_F(AssetPackageTest, OnlineStartUpdateDownloadAndLoad) {
    Build("1", Version1());
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(Online());
    // The call returns with the work still open. It goes on while Wait steps frames, so the status
    // read here is the one before the first frame.
    EXPECT_EQ(init->Status(), OperationStatus::Processing);
    Wait(init);
    ASSERT_EQ(init->Status(), OperationStatus::Succeed) << init->Error();
    EXPECT_EQ(package->GetPackageVersion(), "") << "nothing saved, nothing shipped";

    auto version = package->RequestPackageVersionAsync(true, 60);
    Wait(version);
    ASSERT_EQ(version->Status(), OperationStatus::Succeed) << version->Error();
    EXPECT_EQ(version->PackageVersion(), "1");
    // The value after the question mark changes from run to run, so the test looks for the mark
    // alone.
    std::string target = host->LastTarget("/DefaultPackage.version");
    EXPECT_NE(target.find("?"), std::string::npos) << "time ticks appended: " << target;

    auto update = package->UpdatePackageManifestAsync("1", true, 60);
    Wait(update);
    ASSERT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();
    EXPECT_EQ(package->GetPackageVersion(), "1");
    // The version is checked in memory above and on disk here, since the next start reads it back
    // from the saved state.
    EXPECT_EQ(ReadText(package->CacheFolder() / "Version"), "1");

    auto downloader = package->CreateResourceDownloader(10, 3);
    EXPECT_EQ(downloader->TotalDownloadCount(), 5);
    // The terms stand in the order Version1 lists the files: HotFix 7, Game 300000, scene 12, then
    // the two text files with 5 each.
    EXPECT_EQ(downloader->TotalDownloadBytes(), 7 + 300000 + 12 + 5 + 5);
    struct Report {
        int total, done;
        std::int64_t totalBytes, doneBytes;
    };
    std::vector<Report> reports;
    // Set before RunDownload, which begins the transfer at once and would otherwise let early
    // reports go by. The lambda holds `reports` by reference, so the vector has to outlive the
    // download; RunDownload waits for the end before it returns.
    downloader->SetProgressCallback([&](int t, int c, std::int64_t tb, std::int64_t cb) {
        EXPECT_TRUE(Engine::IsMainThread());
        reports.push_back({t, c, tb, cb});
    });
    auto errors = RunDownload(downloader);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(downloader->Status(), OperationStatus::Succeed) << downloader->Error();
    // Guards the calls to back() below, which are undefined on an empty vector.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().done, 5);
    EXPECT_EQ(reports.back().doneBytes, downloader->TotalDownloadBytes());
    // Compares each report with the one before it, hence the start at 1. Either number may move
    // alone: bytes grow inside the large file while the count of finished files stays the same.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].total, 5);
        EXPECT_TRUE(reports[i].done != reports[i - 1].done ||
                    reports[i].doneBytes != reports[i - 1].doneBytes)
            << "a report without a change";
    }
    // A downloader plans from what is held when it is created. With the five files now in the
    // cache, a new one has nothing to fetch.
    EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 0);

    // Taken after the downloads, so the comparison below sees just the requests the load itself
    // would make.
    int before = host->TotalRequests();
    auto asset = package->LoadAssetAsync("Assets/Data/a.txt");
    Wait(asset);
    ASSERT_EQ(asset->Status(), OperationStatus::Succeed) << asset->Error();
    EXPECT_EQ(asset->AssetObject()->Bytes(), "alpha");
    EXPECT_EQ(host->TotalRequests(), before) << "a held file loads without the network";

    // A location the manifest does not list fails through the operation, with no object, instead
    // of throwing from the call.
    auto unknown = package->LoadAssetAsync("Assets/Data/none.txt");
    Wait(unknown);
    EXPECT_EQ(unknown->Status(), OperationStatus::Failed);
    EXPECT_EQ(unknown->AssetObject(), nullptr);
    EXPECT_NE(unknown->Error().find("Unknown asset location"), std::string::npos);
}

// Downloads version 1 in full, changes two of its five files and updates to version 2. The host's
// request counts per file name then show what was fetched and how often.
TEST_F(AssetPackageTest, SecondVersionDownloadsExactlyTheChangedFiles) {
    auto v1 = Build("1", Version1());
    auto package = Updated("1");
    EXPECT_TRUE(RunDownload(package->CreateResourceDownloader(10, 3)).empty());

    Files changed = Version1();
    changed["Assets/Data/a.txt"] = "alpha, second edition";
    // One byte longer and of another letter than in version 1, so both size and hash differ.
    changed["Assets/HotFix/Code/Android/Game.bytes"] = std::string(300001, 'h');
    auto v2 = Build("2", changed);

    auto version = package->RequestPackageVersionAsync();
    Wait(version);
    ASSERT_EQ(version->PackageVersion(), "2");
    // The manifest of version 2 has to be current before the downloader is created, because the
    // downloader compares the cache with the current manifest.
    auto update = package->UpdatePackageManifestAsync("2");
    Wait(update);
    ASSERT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();

    auto downloader = package->CreateResourceDownloader(10, 3);
    ASSERT_EQ(downloader->TotalDownloadCount(), 2);
    ASSERT_TRUE(RunDownload(downloader).empty());
    EXPECT_EQ(downloader->Status(), OperationStatus::Succeed);
    // The published name changes with the content: if both versions used one name, its count would
    // be 2 instead of 1 for each.
    for (const char* location : {"Assets/Data/a.txt", "Assets/HotFix/Code/Android/Game.bytes"}) {
        EXPECT_EQ(host->RequestCount("/" + FileOf(v2, location)), 1) << location;
        EXPECT_EQ(host->RequestCount("/" + FileOf(v1, location)), 1) << location;
    }
    // Unchanged content keeps its name, so the lookup through version 2 finds the single request
    // made for version 1.
    for (const char* location : {"Assets/Data/b.txt", "Assets/Scenes/StartupScene.scene"})
        EXPECT_EQ(host->RequestCount("/" + FileOf(v2, location)), 1) << "fetched once, in v1";

    auto asset = package->LoadAssetAsync("Assets/Data/a.txt");
    Wait(asset);
    EXPECT_EQ(asset->AssetObject()->Bytes(), "alpha, second edition");
}

// Fills the cache in one run, then starts again with the host down. Whatever succeeds after the
// restart has to come from the data folder, which RestartEngine leaves alone.
TEST_F(AssetPackageTest, NextStartBeginsFromTheSavedManifestAndVerifiedFiles) {
    Build("1", Version1());
    {
        // The inner scope lets go of the package and the downloader before the engine is reset, so
        // the second run shares no handle with the first.
        auto package = Updated("1");
        auto downloader = package->CreateResourceDownloader(10, 3);
        ASSERT_TRUE(RunDownload(downloader).empty());
    }
    // A new run: the manager starts afresh, the host is down.
    RestartEngine();
    host->SetDown(true);
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(Online());
    Wait(init);
    ASSERT_EQ(init->Status(), OperationStatus::Succeed) << init->Error();
    EXPECT_EQ(package->GetPackageVersion(), "1");
    // Zero means that the five files of the earlier run were found and accepted again at the
    // start.
    EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 0);
    auto update = package->UpdatePackageManifestAsync("1");
    Wait(update);
    EXPECT_EQ(update->Status(), OperationStatus::Succeed) << "the current version needs no host";
    auto asset = package->LoadAssetAsync("Assets/Data/b.txt");
    Wait(asset);
    EXPECT_EQ(asset->AssetObject()->Bytes(), "bravo");
}

// No downloader runs here. The load fetches its one file and keeps it, which leaves 5 - 1 = 4 for
// a later downloader.
TEST_F(AssetPackageTest, LoadingAFileNotHeldDownloadsItFirst) {
    auto v1 = Build("1", Version1());
    auto package = Updated("1");
    auto asset = package->LoadAssetAsync("Assets/HotFix/Code/Android/HotFix.bytes");
    Wait(asset);
    ASSERT_EQ(asset->Status(), OperationStatus::Succeed) << asset->Error();
    EXPECT_EQ(asset->AssetObject()->Bytes(), "patch-1");
    EXPECT_TRUE(package->IsHeld("Assets/HotFix/Code/Android/HotFix.bytes"));
    EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 4);
}

// Damages a cached file in a way that size and time do not show, then expects the load to notice,
// fetch the file again and hand over the right bytes.
TEST_F(AssetPackageTest, ACachedFileChangedOnDiskIsRemovedAndFetchedAgain) {
    auto v1 = Build("1", Version1());
    auto package = Updated("1");
    ASSERT_TRUE(RunDownload(package->CreateResourceDownloader(10, 3)).empty());
    std::string name = FileOf(v1, "Assets/Data/a.txt");
    fs::path cached = package->CacheFolder() / "Files" / name;
    // Same size, other bytes, same modification time: only the hash can tell.
    auto when = fs::last_write_time(cached);
    // Writing sets a new modification time, so the old one is read before this line and put back
    // after it. "ALPHA" has 5 bytes, as "alpha" has.
    WriteText(cached, "ALPHA");
    fs::last_write_time(cached, when);

    auto asset = package->LoadAssetAsync("Assets/Data/a.txt");
    Wait(asset);
    ASSERT_EQ(asset->Status(), OperationStatus::Succeed) << asset->Error();
    EXPECT_EQ(asset->AssetObject()->Bytes(), "alpha");
    // One request from the first download and one from the repair.
    EXPECT_EQ(host->RequestCount("/" + name), 2);
    // The repaired bytes also replace the bad ones on disk, so the next load need not fetch again.
    EXPECT_EQ(ReadText(cached), "alpha");
}

TEST_F(AssetPackageTest, FallsBackWhenTheMainHostIsDown) {
    Build("1", Version1());
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    HostPlayModeParameters p = Online();
    // The first address is the main host, where a connection is expected to fail; the second is
    // the live host. The parameters start from Online, so its other settings stay.
    p.RemoteServices = std::make_shared<TestRemote>("http://127.0.0.1:1", host->BaseUrl());
    Wait(package->InitializeAsync(p));
    auto version = package->RequestPackageVersionAsync();
    Wait(version);
    ASSERT_EQ(version->Status(), OperationStatus::Succeed) << version->Error();
    auto update = package->UpdatePackageManifestAsync(version->PackageVersion());
    Wait(update);
    ASSERT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();
    // One retry allows two tries per file, so the working address has to be reached by the second
    // at the latest.
    auto downloader = package->CreateResourceDownloader(10, 1);
    EXPECT_TRUE(RunDownload(downloader).empty());
    EXPECT_EQ(downloader->Status(), OperationStatus::Succeed) << downloader->Error();
}

// Nothing is downloaded beforehand, so both loads also have to fetch their files. The scene is
// then built through the function registered with the engine.
TEST_F(AssetPackageTest, SceneLoadGoesThroughTheEngine) {
    Build("1", Version1());
    auto package = Updated("1");
    // The static calls below name no package and go to the default one, so it has to be set first.
    AssetsManager::SetDefaultPackage(package);
    int built = 0;
    // Registered before the load, which looks the scene up by name. The counter shows that it is
    // built exactly once.
    Engine::RegisterScene("StartupScene", [&] { ++built; });
    auto scene = AssetsManager::LoadSceneAsync("Assets/Scenes/StartupScene.scene",
                                               Platform::Engine::LoadSceneMode::Single, false, 100);
    Wait(scene);
    ASSERT_EQ(scene->Status(), OperationStatus::Succeed) << scene->Error();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(Engine::ActiveScene(), "StartupScene");

    auto text = AssetsManager::LoadAssetAsync("Assets/Data/b.txt");
    Wait(text);
    EXPECT_EQ(text->AssetObject()->Bytes(), "bravo");
}

// Two kinds of failure appear here: calls that return an object at once throw std::logic_error,
// while the asynchronous ones return an operation that ends as Failed.
TEST_F(AssetPackageTest, CallsInTheWrongOrderFailClearly) {
    Build("1", Version1());
    // No package exists yet, so there is no default one to pass the call to.
    EXPECT_THROW(AssetsManager::CreateResourceDownloader(10, 3), std::logic_error);
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    EXPECT_THROW(AssetsManager::CreatePackage("DefaultPackage"), std::logic_error);
    // The package name becomes a folder name, so one that climbs out with ".." is refused.
    EXPECT_THROW(AssetsManager::CreatePackage("../x"), std::logic_error);
    auto early = package->RequestPackageVersionAsync();
    Wait(early);
    EXPECT_EQ(early->Status(), OperationStatus::Failed);
    EXPECT_THROW(package->CreateResourceDownloader(10, 3), std::logic_error);

    auto init = package->InitializeAsync(Online());
    // Made while the first call is still running. The second is refused at once, with no frame
    // stepped, and does not disturb the first.
    auto again = package->InitializeAsync(Online());
    EXPECT_EQ(again->Status(), OperationStatus::Failed);
    Wait(init);
    EXPECT_EQ(init->Status(), OperationStatus::Succeed);
    // The counter takes in the refused call as well.
    EXPECT_EQ(package->InitializeCalls(), 2);

    // Default parameters carry no remote services, which online mode cannot do without; the
    // operation has failed by the time the call returns.
    HostPlayModeParameters noRemote;
    auto other = AssetsManager::CreatePackage("Other");
    auto failed = other->InitializeAsync(noRemote);
    EXPECT_EQ(failed->Status(), OperationStatus::Failed);
}
