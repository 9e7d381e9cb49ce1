// Files shipped inside the application: offline mode runs from them alone; online, a
// shipped file is used in place of a download only when the query says it ships and its
// size and hash match the manifest.
#include "AssetsTestSupport.h"

using namespace AssetsTest;

namespace {

// Adds the two things these tests need beyond the fixture: the place of a shipped file on disk, so
// that it can be altered, and a query that claims chosen files.
class BuildinFilesTest : public PackageFixture {
protected:
    // The file lies under its published name, not its location. A location the manifest lacks
    // gives an empty name, and the path is then the package folder itself.
    fs::path Shipped(const Tarnwick::Tools::BuildResult& r, const std::string& location) {
        return resources / BuildinFolderName / "DefaultPackage" / FileOf(r, location);
    }
    std::shared_ptr<TestQuery> QueryFor(const Tarnwick::Tools::BuildResult& r,
                                        std::initializer_list<const char*> locations) {
        auto q = std::make_shared<TestQuery>();
        // An empty checksum text makes TestQuery say yes whatever checksum it is asked about, so
        // the package's own check has to find a changed file.
        for (const char* l : locations) q->shipped[FileOf(r, l)] = "";
        return q;
    }
};

}  // namespace

// Ships both files, takes the host down and goes through the same calls as an online start. Each
// has to be answered from the shipped files.
TEST_F(BuildinFilesTest, OfflineRunsFromTheShippedFilesAlone) {
    Build("3", Two(), true);
    host->SetDown(true);
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(OfflinePlayModeParameters{});
    Wait(init);
    ASSERT_EQ(init->Status(), OperationStatus::Succeed) << init->Error();
    EXPECT_EQ(package->Mode(), PlayMode::Offline);
    EXPECT_EQ(package->RemoteServices(), nullptr);
    EXPECT_EQ(package->BuildinQueryServices(), nullptr);
    EXPECT_EQ(package->GetPackageVersion(), "3");

    // Offline the version request still succeeds; it gives the shipped version.
    auto version = package->RequestPackageVersionAsync();
    Wait(version);
    ASSERT_EQ(version->Status(), OperationStatus::Succeed) << version->Error();
    EXPECT_EQ(version->PackageVersion(), "3");
    auto update = package->UpdatePackageManifestAsync("3");
    Wait(update);
    EXPECT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();
    EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 0);
    auto asset = package->LoadAssetAsync("Assets/Code/Game.bytes");
    Wait(asset);
    ASSERT_EQ(asset->Status(), OperationStatus::Succeed) << asset->Error();
    EXPECT_EQ(asset->AssetObject()->Bytes(), "game code");
}

TEST_F(BuildinFilesTest, OfflineNeverHandsOverAShippedFileThatDiffers) {
    auto built = Build("3", Two(), true);
    // Same 5 bytes in length as "alpha", so a check of the size alone would let it through.
    WriteText(Shipped(built, "Assets/Data/a.txt"), "ALPHA");
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    Wait(package->InitializeAsync(OfflinePlayModeParameters{}));
    auto asset = package->LoadAssetAsync("Assets/Data/a.txt");
    Wait(asset);
    EXPECT_EQ(asset->Status(), OperationStatus::Failed);
    EXPECT_EQ(asset->AssetObject(), nullptr);
    EXPECT_NE(asset->Error().find("does not match"), std::string::npos) << asset->Error();
}

// Nothing is built here, so the resource folder holds the public key and no package.
TEST_F(BuildinFilesTest, OfflineWithoutShippedFilesFailsItsStart) {
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(OfflinePlayModeParameters{});
    Wait(init);
    EXPECT_EQ(init->Status(), OperationStatus::Failed);
    EXPECT_NE(init->Error().find("No built-in version"), std::string::npos) << init->Error();
}

// Runs three starts from one table. Just the code file is shipped, through the prefix
// "Assets/Code/", so the data file is downloaded in each case: 1 when the shipped file is used, 2
// when it is not.
TEST_F(BuildinFilesTest, OnlineUsesAShippedFileOnlyWhenItVerifies) {
    auto built = Build("1", Two(), true, {"Assets/Code/"});
    struct Case {
        const char* what;
        bool tamper;
        bool queried;
        int toDownload;
    };
    const Case cases[] = {
        {"shipped, asked, intact: used", false, true, 1},
        {"shipped, asked, changed: downloaded instead", true, true, 2},
        {"shipped, not asked: downloaded", false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters. The restart ends the previous package before its folder is removed;
        // the removal drops files that would count as held and bring the expected numbers down;
        // the build afterwards restores a shipped file the previous case changed.
        RestartEngine();
        fs::remove_all(data);
        Build("1", Two(), true, {"Assets/Code/"});
        // 9 bytes, as in "game code", so the hash has to tell them apart.
        if (c.tamper) WriteText(Shipped(built, "Assets/Code/Game.bytes"), "game CODE");
        auto query =
            c.queried ? QueryFor(built, {"Assets/Code/Game.bytes"}) : std::make_shared<TestQuery>();
        auto package = Updated("1", Online(query));
        // Shows that the query was consulted, so the expected count cannot come from a package
        // that ignores shipped files altogether.
        EXPECT_GT(query->calls, 0);
        auto downloader = package->CreateResourceDownloader(10, 3);
        EXPECT_EQ(downloader->TotalDownloadCount(), c.toDownload);
        EXPECT_TRUE(RunDownload(downloader).empty());
        auto asset = package->LoadAssetAsync("Assets/Code/Game.bytes");
        Wait(asset);
        ASSERT_EQ(asset->Status(), OperationStatus::Succeed) << asset->Error();
        // The bytes are the same whether they came from the application or the host.
        EXPECT_EQ(asset->AssetObject()->Bytes(), "game code");
    }
}

TEST_F(BuildinFilesTest, OnlineStartsFromTheShippedManifestAndAQueryThatLiesIsHarmless) {
    auto built = Build("1", Two(), true, {"Assets/Code/"});
    // The query also claims a file the application does not ship.
    auto query = QueryFor(built, {"Assets/Code/Game.bytes", "Assets/Data/a.txt"});
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(Online(query));
    Wait(init);
    ASSERT_EQ(init->Status(), OperationStatus::Succeed) << init->Error();
    // No update was requested: the version comes from the manifest shipped with the application.
    EXPECT_EQ(package->GetPackageVersion(), "1");
    EXPECT_TRUE(package->IsHeld("Assets/Code/Game.bytes"));
    // The query said yes, but there is no such file to verify, so it stays on the download list
    // and makes up the 1 below.
    EXPECT_FALSE(package->IsHeld("Assets/Data/a.txt"));
    EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 1);
}
