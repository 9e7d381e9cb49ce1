// Versions are ordered by the manifest's signed sequence number: a host that serves an older,
// correctly signed version after a newer one was taken is refused (nothing downloaded, the
// saved version kept, the cause in the log), in the same run and the next; a release that
// must go back is published as the old content under a new, higher sequence and is taken.
#include "AssetsTestSupport.h"
#include "tarnwick/platform/assets/CacheStore.h"

using namespace AssetsTest;

namespace {

Files Release1() {
    return {{"Assets/a.txt", "alpha"}, {"Assets/b.txt", "bravo"}};
}
Files Release2() {
    return {{"Assets/a.txt", "alpha, second edition"}, {"Assets/b.txt", "bravo"}};
}

class VersionOrderTest : public PackageFixture {
protected:
    // Serves `version` as the host's current one, as a host that goes back would.
    void HostNames(const std::string& version) {
        WriteText(hostDir / PackageManifest::VersionFileName("DefaultPackage"), version);
    }
    std::shared_ptr<AssetPackage> Restart() {
        RestartEngine();
        auto package = AssetsManager::CreatePackage("DefaultPackage");
        auto init = package->InitializeAsync(Online());
        Wait(init);
        EXPECT_EQ(init->Status(), OperationStatus::Succeed) << init->Error();
        return package;
    }
    // Asks the host for its version and updates to it; returns the update.
    std::shared_ptr<UpdatePackageManifestOperation> Follow(const std::shared_ptr<AssetPackage>& p) {
        auto version = p->RequestPackageVersionAsync();
        Wait(version);
        EXPECT_EQ(version->Status(), OperationStatus::Succeed) << version->Error();
        auto update = p->UpdatePackageManifestAsync(version->PackageVersion());
        Wait(update);
        return update;
    }
};

}  // namespace

TEST_F(VersionOrderTest, BuildsNumberEveryPublishedVersionOneHigher) {
    EXPECT_EQ(Build("1", Release1()).Manifest.Sequence, 1u);
    EXPECT_EQ(Build("2", Release2()).Manifest.Sequence, 2u);
    EXPECT_EQ(Republish("1", "3").Manifest.Sequence, 3u);
    EXPECT_EQ(Build("2", Release2()).Manifest.Sequence, 2u) << "an unchanged rebuild keeps it";
}

TEST_F(VersionOrderTest, AnOlderSignedVersionServedAfterANewerOneIsRefused) {
    auto v1 = Build("1", Release1());
    auto v2 = Build("2", Release2());
    HostNames("1");
    auto package = Updated("1");
    ASSERT_TRUE(RunDownload(package->CreateResourceDownloader(10, 3)).empty());
    HostNames("2");
    ASSERT_EQ(Follow(package)->Status(), OperationStatus::Succeed);
    ASSERT_TRUE(RunDownload(package->CreateResourceDownloader(10, 3)).empty());
    fs::path cache = package->CacheFolder();
    EXPECT_EQ(ReadText(cache / "Sequence"), "2\n");

    // The host goes back to version 1, in this run and in the next; the device also holds
    // version 1's manifest from before, so the refusal cannot rest on the network.
    std::string manifest1 = "/" + PackageManifest::ManifestFileName("DefaultPackage", "1");
    std::string oldFile = "/" + FileOf(v1, "Assets/a.txt");
    HostNames("1");
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "next run" : "same run");
        if (restart) package = Restart();
        EXPECT_EQ(package->GetPackageVersion(), "2");
        log.Clear();
        int manifestRequests = host->RequestCount(manifest1);
        int oldFileRequests = host->RequestCount(oldFile);
        auto update = Follow(package);
        EXPECT_EQ(update->Status(), OperationStatus::Failed);
        EXPECT_NE(update->Error().find("sequence number 1, below 2"), std::string::npos)
            << update->Error();
        EXPECT_TRUE(Logged({"DefaultPackage", "could not update its manifest to '1'",
                            "an older version served after a newer one"}));
        EXPECT_EQ(package->GetPackageVersion(), "2");
        EXPECT_EQ(ReadText(cache / "Version"), "2");
        EXPECT_EQ(ReadText(cache / "Sequence"), "2\n");
        EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 0);
        EXPECT_EQ(host->RequestCount(manifest1), manifestRequests) << "the saved one refused";
        EXPECT_EQ(host->RequestCount(oldFile), oldFileRequests) << "nothing downloaded";
        auto asset = package->LoadAssetAsync("Assets/a.txt");
        Wait(asset);
        EXPECT_EQ(asset->AssetObject()->Bytes(), "alpha, second edition");
    }
}

TEST_F(VersionOrderTest, ARefusedVersionIsNeitherSavedNorFetchedFiles) {
    // A device that only ever saw version 2 is served version 1 for the first time.
    auto v1 = Build("1", Release1());
    Build("2", Release2());
    auto package = Updated("2");
    HostNames("1");
    int before = host->TotalRequests();
    auto update = Follow(package);
    EXPECT_EQ(update->Status(), OperationStatus::Failed);
    EXPECT_EQ(host->TotalRequests(), before + 2) << "the version file and the manifest only";
    EXPECT_FALSE(fs::exists(package->CacheFolder() / "Manifests" /
                            PackageManifest::ManifestFileName("DefaultPackage", "1")));
    EXPECT_EQ(ReadText(package->CacheFolder() / "Version"), "2");
    EXPECT_EQ(package->GetPackageVersion(), "2");
    EXPECT_EQ(host->RequestCount("/" + FileOf(v1, "Assets/a.txt")), 0);
}

TEST_F(VersionOrderTest, GoingBackIsTheOldContentUnderANewSequence) {
    auto v1 = Build("1", Release1());
    auto package = Updated("1");
    ASSERT_TRUE(RunDownload(package->CreateResourceDownloader(10, 3)).empty());
    Build("2", Release2());
    ASSERT_EQ(Follow(package)->Status(), OperationStatus::Succeed);
    ASSERT_TRUE(RunDownload(package->CreateResourceDownloader(10, 3)).empty());

    auto back = Republish("1", "3");
    EXPECT_EQ(back.FilesWritten, 0) << "the old files are on the host already";
    int before = host->TotalRequests();
    auto update = Follow(package);
    ASSERT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();
    EXPECT_EQ(package->GetPackageVersion(), "3");
    EXPECT_EQ(ReadText(package->CacheFolder() / "Sequence"), "3\n");
    EXPECT_EQ(package->CreateResourceDownloader(10, 3)->TotalDownloadCount(), 0)
        << "version 1's files are still held";
    EXPECT_EQ(host->TotalRequests(), before + 2);
    auto asset = package->LoadAssetAsync("Assets/a.txt");
    Wait(asset);
    EXPECT_EQ(asset->AssetObject()->Bytes(), "alpha");
}

TEST_F(VersionOrderTest, ManifestsWithoutASequenceAreTakenUntilASequencedOneWas) {
    // A host published before versions were ordered: its manifests carry no sequence.
    Build("1", Release1());
    PackageManifest legacy = PackageManifest::Parse(
        ReadText(hostDir / PackageManifest::ManifestFileName("DefaultPackage", "1")),
        keys.PublicPem);
    legacy.Sequence = 0;
    legacy.Version = "0";
    WriteText(hostDir / PackageManifest::ManifestFileName("DefaultPackage", "0"),
              legacy.Serialize(keys.PrivatePem));
    HostNames("0");
    auto package = Updated("0");
    EXPECT_EQ(package->Manifest()->Sequence, 0u);
    EXPECT_FALSE(fs::exists(package->CacheFolder() / "Sequence")) << "nothing to record";

    HostNames("1");
    ASSERT_EQ(Follow(package)->Status(), OperationStatus::Succeed);
    HostNames("0");
    EXPECT_EQ(Follow(package)->Status(), OperationStatus::Failed);
    EXPECT_EQ(package->GetPackageVersion(), "1");
}
