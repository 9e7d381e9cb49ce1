// Faults of the host and of the disk, each bounded: a host that is down, a file that
// answers 404 through every retry, a corrupted or oversized file, a stalled host, manifests
// that are cut off, wrongly signed or name a file outside the cache, a cache folder that
// cannot be written, and an engine reset with transfers in flight.
#include "AssetsTestSupport.h"
#include "tarnwick/platform/assets/Hash.h"

using namespace AssetsTest;

namespace {

// Sizes 5, 200000 and 7. Tests below use the first for its exact size.
Files Three() {
    return {{"Assets/a.txt", "alpha"},
            {"Assets/b.txt", std::string(200000, 'b')},
            {"Assets/c.txt", "charlie"}};
}

// Lets a test read and replace what the host serves as a manifest, and try an update that is
// expected to fail, where Updated would report the failure as a test error.
class DownloadFaultsTest : public PackageFixture {
protected:
    // Replaces the version's manifest on the host with `text`.
    void ServeManifest(const std::string& version, const std::string& text) {
        WriteText(hostDir / PackageManifest::ManifestFileName("DefaultPackage", version), text);
    }
    std::string HostManifest(const std::string& version) {
        return ReadText(hostDir / PackageManifest::ManifestFileName("DefaultPackage", version));
    }
    // A package, initialised, trying to update to `version`; returns the update.
    std::shared_ptr<UpdatePackageManifestOperation> TryUpdate(const std::string& version) {
        // Creating a name twice throws, so a caller that comes here again has to restart the
        // engine first.
        auto package = AssetsManager::CreatePackage("DefaultPackage");
        Wait(package->InitializeAsync(Online()));
        auto update = package->UpdatePackageManifestAsync(version);
        Wait(update);
        return update;
    }
};

}  // namespace

TEST_F(DownloadFaultsTest, HostDownFailsTheVersionRequest) {
    Build("1", Three());
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    Wait(package->InitializeAsync(Online()));
    // Taken down after the start, so the version request is the first thing to meet the fault.
    host->SetDown(true);
    auto version = package->RequestPackageVersionAsync(true, 10);
    Wait(version);
    EXPECT_EQ(version->Status(), OperationStatus::Failed);
    EXPECT_EQ(version->PackageVersion(), "");
    EXPECT_NE(version->Error().find("Cannot get the package version"), std::string::npos)
        << version->Error();
    EXPECT_TRUE(log.Errors().empty()) << "the manager writes no error lines of its own";

    // A failed request leaves the package usable: the same one succeeds once the host is back.
    host->SetDown(false);
    auto again = package->RequestPackageVersionAsync(true, 10);
    Wait(again);
    EXPECT_EQ(again->Status(), OperationStatus::Succeed) << again->Error();
}

// One of three files answers 404 on each try. The downloader uses up its retries, reports that
// file once and keeps the two others.
TEST_F(DownloadFaultsTest, A404ThroughEveryRetryIsReportedOnce) {
    auto built = Build("1", Three());
    auto package = Updated("1");
    std::string bad = FileOf(built, "Assets/b.txt");
    host->FailFile(bad);
    auto downloader = package->CreateResourceDownloader(10, 3);
    auto errors = RunDownload(downloader);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, bad);
    EXPECT_NE(errors[0].second.find("HTTP status 404"), std::string::npos) << errors[0].second;
    EXPECT_TRUE(downloader->IsDone());
    EXPECT_EQ(downloader->Status(), OperationStatus::Failed);
    EXPECT_EQ(host->RequestCount("/" + bad), 4) << "the first try and three retries";
    EXPECT_FALSE(fs::exists(package->CacheFolder() / "Files" / bad)) << "an error is no file";
    EXPECT_EQ(CountFiles(package->CacheFolder() / "Temp"), 0);
    // The others verified and stay: a retry fetches only the failed file.
    host->ClearFaults();
    // A new downloader plans from the cache again and finds just the file that failed.
    auto retry = package->CreateResourceDownloader(10, 3);
    EXPECT_EQ(retry->TotalDownloadCount(), 1);
    EXPECT_TRUE(RunDownload(retry).empty());
    EXPECT_EQ(retry->Status(), OperationStatus::Succeed);
}

TEST_F(DownloadFaultsTest, OnlyTheFirstOfSeveralFailedFilesIsReported) {
    auto built = Build("1", Three());
    auto package = Updated("1");
    for (const char* l : {"Assets/a.txt", "Assets/b.txt", "Assets/c.txt"})
        host->FailFile(FileOf(built, l));
    // One transfer at a time and no retry, so the first file's failure comes while the two others
    // still wait in the queue.
    auto downloader = package->CreateResourceDownloader(1, 0);
    auto errors = RunDownload(downloader);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(downloader->Status(), OperationStatus::Failed);
    // Updated names the version itself and so makes no version request, which leaves the manifest
    // as the single request before the files.
    EXPECT_EQ(host->TotalRequests(), 1 + 1) << "the manifest, then one file: nothing starts "
                                               "after the failure";
}

TEST_F(DownloadFaultsTest, ACorruptedFileIsRetriedThenFailsAndIsNotKept) {
    auto built = Build("1", Three());
    auto package = Updated("1");
    std::string bad = FileOf(built, "Assets/b.txt");
    host->CorruptFile(bad);
    // Two retries after the first try make the 3 requests counted below. A wrong hash is retried
    // like a failed transfer.
    auto downloader = package->CreateResourceDownloader(10, 2);
    auto errors = RunDownload(downloader);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].second.find("SHA-256 does not match"), std::string::npos)
        << errors[0].second;
    EXPECT_EQ(host->RequestCount("/" + bad), 3);
    EXPECT_FALSE(fs::exists(package->CacheFolder() / "Files" / bad));
    EXPECT_EQ(CountFiles(package->CacheFolder() / "Temp"), 0);
    EXPECT_FALSE(package->IsHeld("Assets/b.txt"));
    // With room for ten transfers, a.txt does not wait for b.txt and is kept although the
    // downloader as a whole fails.
    EXPECT_TRUE(package->IsHeld("Assets/a.txt"));
}

TEST_F(DownloadFaultsTest, AFileLongerThanItsManifestEntryIsCutOff) {
    auto built = Build("1", Three());
    auto package = Updated("1");
    std::string name = FileOf(built, "Assets/a.txt");
    // Replaces the published file by 1048576 bytes after the manifest was read, which still says
    // 5. The limit comes from the manifest, not from what the host sends.
    WriteText(hostDir / name, std::string(1 << 20, 'x'));
    auto downloader = package->CreateResourceDownloader(10, 0);
    auto errors = RunDownload(downloader);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].second.find("more than the expected 5 bytes"), std::string::npos)
        << errors[0].second;
    EXPECT_FALSE(fs::exists(package->CacheFolder() / "Files" / name));
}

TEST_F(DownloadFaultsTest, AStalledHostFailsInsteadOfHanging) {
    Build("1", Three());
    HostPlayModeParameters p = Online();
    // One second instead of the 5 from Online, so that the first try and the retry end well within
    // the 30 seconds allowed below.
    p.Transfer.StallSeconds = 1;
    auto package = Updated("1", p);
    // Set after Updated, which needs a host that answers to get its manifest.
    host->SetStall(true);
    auto downloader = package->CreateResourceDownloader(10, 1);
    auto errors = RunDownload(downloader, 30);
    // Three files stall, but one error is reported, as with other failures.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].second.find("stalled"), std::string::npos) << errors[0].second;
    EXPECT_EQ(downloader->Status(), OperationStatus::Failed);
    // What arrived stays in one part file per file, for the next run to continue.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(package->CacheFolder() / "Temp", ec))
        EXPECT_EQ(e.path().extension(), ".part") << e.path();
    EXPECT_LE(CountFiles(package->CacheFolder() / "Temp"), 3);
    EXPECT_EQ(CountFiles(package->CacheFolder() / "Files"), 0);

    // The request has a limit of its own, 1 second here, and its error says "timed out" where a
    // transfer says "stalled".
    auto version = package->RequestPackageVersionAsync(true, 1);
    Wait(version);
    EXPECT_EQ(version->Status(), OperationStatus::Failed);
    EXPECT_NE(version->Error().find("timed out"), std::string::npos) << version->Error();
}

// Serves three bad manifests under the right name and expects the same refusal each time, with
// nothing saved and no version made current.
TEST_F(DownloadFaultsTest, ManifestsThatCannotBeTrustedAreRefused) {
    Build("1", Three());
    const std::string good = HostManifest("1");
    // Cuts the text at its last signature line and signs what is left, so the signature covers
    // exactly the bytes before it. A text without that line is signed whole.
    auto resign = [&](std::string body, const std::string& pem) {
        body = body.substr(0, body.rfind("signature\t"));
        return body + "signature\t" + HexOf(Signature::Sign(body, pem)) + "\n";
    };
    std::string outside = good;
    // The 6 skips the line end, "file" and the tab, so `at` is where the first file's name begins.
    // The replacement runs up to the next tab and leaves size and hashes as they were.
    std::size_t at = outside.find("\nfile\t") + 6;
    outside.replace(at, outside.find('\t', at) - at, "../x");
    // Each case fails for one reason. The last carries a valid signature of the right key, so the
    // name itself has to be what gets it refused.
    const std::pair<const char*, std::string> cases[] = {
        {"cut off", good.substr(0, good.size() * 2 / 3)},
        {"signed by another key", resign(good, Signature::GenerateKeyPair().PrivatePem)},
        {"naming ../x", resign(outside, keys.PrivatePem)},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        // TryUpdate creates the package anew, which would throw while the one from the case before
        // exists.
        RestartEngine();
        ServeManifest("1", text);
        auto update = TryUpdate("1");
        EXPECT_EQ(update->Status(), OperationStatus::Failed);
        EXPECT_NE(update->Error().find("The manifest is refused"), std::string::npos)
            << update->Error();
        auto package = AssetsManager::GetPackage("DefaultPackage");
        EXPECT_EQ(package->GetPackageVersion(), "");
        EXPECT_FALSE(fs::exists(package->CacheFolder() / "Manifests" /
                                PackageManifest::ManifestFileName("DefaultPackage", "1")))
            << "a refused manifest is not saved";
        // The name "../x" would land here if joined to the Files folder, and one level higher,
        // checked next, if joined to the cache folder.
        EXPECT_FALSE(fs::exists(package->CacheFolder() / "x"));
        EXPECT_FALSE(fs::exists(package->CacheFolder().parent_path() / "x"));
    }
}

// An empty file has nothing to transfer, so the usual path of request, check and retry does not
// apply. A hash that cannot match still has to end the downloader with an error.
TEST_F(DownloadFaultsTest, AnEmptyFileListedWithAnotherHashFailsInsteadOfLoopingForEver) {
    Files files = Three();
    files["Assets/empty.txt"] = "";
    auto built = Build("1", files);
    const std::string empty = FileOf(built, "Assets/empty.txt");
    // The empty file's line names the hash of other contents, signed as the host's key signs.
    std::string text = HostManifest("1");
    std::size_t line = text.find("file\t" + empty + "\t0\t");
    ASSERT_NE(line, std::string::npos) << text;
    // Steps over "file" and its tab (5), the name, and the tab, zero and tab that follow (3), to
    // the first digit of the hash.
    std::size_t shaAt = line + 5 + empty.size() + 3;
    // A SHA-256 in hex takes 64 digits, so the new value fits the old one's place exactly and the
    // rest of the line does not move.
    text.replace(shaAt, 64, ToHex(Sha256::Of("not empty")));
    // The signature is made after the edit. Updated therefore accepts the manifest, and the fault
    // first shows in the downloader.
    text = text.substr(0, text.rfind("signature\t"));
    ServeManifest("1", text + "signature\t" + HexOf(Signature::Sign(text, keys.PrivatePem)) + "\n");

    auto package = Updated("1");
    auto downloader = package->CreateResourceDownloader(10, 3);
    auto errors = RunDownload(downloader, 10);
    // A wait that runs out does not stop this test by itself, because the assertion inside Wait
    // leaves just that function. This line ends it.
    ASSERT_TRUE(downloader->IsDone()) << "the downloader is still running";
    EXPECT_EQ(downloader->Status(), OperationStatus::Failed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, empty);
    EXPECT_NE(errors[0].second.find("SHA-256 does not match"), std::string::npos)
        << errors[0].second;
    EXPECT_FALSE(fs::exists(package->CacheFolder() / "Files" / empty));
    EXPECT_EQ(host->RequestCount("/" + empty), 0) << "no transfer can mend the manifest";
}

// Updates to version 2 while the disk still works, then blocks the temporary folder. The one
// changed file cannot be stored, the two verified ones still load, and a further manifest is
// refused.
TEST_F(DownloadFaultsTest, ACacheThatCannotBeWrittenFailsClearlyAndKeepsWhatWasVerified) {
    auto v1 = Build("1", Three());
    auto package = Updated("1");
    ASSERT_TRUE(RunDownload(package->CreateResourceDownloader(10, 3)).empty());
    Files changed = Three();
    changed["Assets/c.txt"] = "charlie, second edition";
    Build("2", changed);
    auto update = package->UpdatePackageManifestAsync("2");
    Wait(update);
    ASSERT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();

    // Root can write into read-only folders: a file where the folder should be stops it.
    fs::path tempDir = package->CacheFolder() / "Temp";
    fs::remove_all(tempDir);
    WriteText(tempDir, "in the way");
    auto downloader = package->CreateResourceDownloader(10, 3);
    // Just c.txt changed between the versions, so one file is left to fail.
    ASSERT_EQ(downloader->TotalDownloadCount(), 1);
    auto errors = RunDownload(downloader);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].second.find("Cannot create the cache folder"), std::string::npos)
        << errors[0].second;
    EXPECT_NE(errors[0].second.find("Temp"), std::string::npos) << errors[0].second;
    // Building version 2 again from the same content gives the same file names, which is how the
    // name to look up is found.
    EXPECT_EQ(host->RequestCount("/" + FileOf(Build("2", changed), "Assets/c.txt")), 0)
        << "a local failure is not retried over the network";
    for (const char* l : {"Assets/a.txt", "Assets/b.txt"}) {
        EXPECT_TRUE(package->IsHeld(l)) << l;
        auto asset = package->LoadAssetAsync(l);
        Wait(asset);
        EXPECT_EQ(asset->Status(), OperationStatus::Succeed) << asset->Error();
    }
    // Saving a further manifest fails the same way, and the current one stays.
    Build("3", Three());
    // The host serves this manifest without fault; saving it fails. Version 2 stays current
    // because the new one is not taken over unless it was stored.
    auto blocked = package->UpdatePackageManifestAsync("3");
    Wait(blocked);
    EXPECT_EQ(blocked->Status(), OperationStatus::Failed);
    EXPECT_NE(blocked->Error().find("Not a directory"), std::string::npos) << blocked->Error();
    EXPECT_EQ(package->GetPackageVersion(), "2");
}

TEST_F(DownloadFaultsTest, ADataFolderThatIsAFileFailsTheStart) {
    Build("1", Three());
    // Written before the package starts, since its cache folder lies below this path and cannot be
    // created under a plain file.
    WriteText(data / "Packages", "not a folder");
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(Online());
    Wait(init);
    EXPECT_EQ(init->Status(), OperationStatus::Failed);
    EXPECT_NE(init->Error().find("Cannot create the cache folder"), std::string::npos)
        << init->Error();
}

// Resets the engine while a downloader, a load and a waiting coroutine are all unfinished. No
// frame is stepped afterwards, so everything has to be settled when Reset returns.
TEST_F(DownloadFaultsTest, ResetWithTransfersInFlightEndsThemAndLeavesNothingBehind) {
    Build("1", Three());
    auto package = Updated("1");
    fs::path tempDir = package->CacheFolder() / "Temp";
    host->SetStall(true);
    auto downloader = package->CreateResourceDownloader(10, 3);
    // Begun directly, because RunDownload would wait for an end that the stalled host holds back.
    downloader->BeginDownload();
    auto load = package->LoadAssetAsync("Assets/b.txt");
    // Steps frames until a temporary file exists; without one the reset might come before any
    // transfer had begun.
    ASSERT_TRUE(StepUntil([&] { return CountFiles(tempDir) > 0; }, 10)) << "transfers started";
    bool cancelled = false;
    // The lambda has a name because its coroutine reaches the captures through the lambda object,
    // which must live as long as the coroutine does.
    auto waiter = [&]() -> Platform::Tasks::Task<> {
        try {
            co_await *downloader;
        } catch (const Platform::Tasks::Cancelled&) {
            cancelled = true;
        }
    };
    // The task is kept in a variable through the reset and nothing awaits it. Its catch block is
    // what sets `cancelled`.
    auto waiting = waiter();
    Engine::Reset();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(downloader->IsDone());
    EXPECT_EQ(downloader->Status(), OperationStatus::Failed);
    EXPECT_TRUE(load->IsDone());
    // Unlike after a stall, where part files stay for the next run, a reset in mid-transfer leaves
    // the temporary folder empty.
    EXPECT_EQ(CountFiles(tempDir), 0);
    EXPECT_EQ(AssetsManager::TryGetPackage("DefaultPackage"), nullptr);
}
