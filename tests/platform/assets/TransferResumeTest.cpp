// The downloader over a host whose wire the test controls: a transfer cut in the middle and
// continued with a range request, a part file left by an earlier run (continued, or fetched
// whole from a host that ignores ranges, or discarded when it does not match), a dead and a
// trickling host ending in bounded time, an engine reset in the middle of a download, and a
// Temp/ folder or part file that is a symbolic link.
#include <unistd.h>

#include "AssetsTestSupport.h"
#include "RawFileHost.h"
#include "tarnwick/platform/assets/CacheStore.h"
#include "tarnwick/platform/assets/Hash.h"
#include "tarnwick/platform/engine/Runtime.h"
#include "tarnwick/platform/net/TransferEngine.h"

using namespace AssetsTest;
using Platform::Engine::Runtime;

namespace {

// 1 MiB (1048576 bytes), large enough that the cuts at 300000 and 400000 bytes below fall well
// inside the file.
constexpr std::int64_t kBig = 1 << 20;

// The same n and seed give the same bytes on every run, so a failure can be repeated. Each byte is
// the top eight bits of the generator's state, because the low bits of such a generator repeat
// after short periods.
std::string Bytes(std::int64_t n, unsigned seed) {
    std::string s(static_cast<std::size_t>(n), '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Publishes a package of one large and one tiny file and serves it from a RawFileHost, which
// records each request it sees and can cut, slow or withhold its answers. The tests shape the wire
// with SetMode, run a download, then compare the recorded requests and the cache folder with what
// they expect.
class TransferResumeTest : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        content = Bytes(kBig, 7);
        built = Build("1", {{"Assets/big.bin", content}, {"Assets/small.txt", "small"}});
        raw = std::make_unique<RawFileHost>(hostDir);
        // Copied out of the manifest, since the tests need the entry's name both for the request
        // path and for the part file.
        big = *built.Manifest.FindByLocation("Assets/big.bin");
    }
    void TearDown() override {
        // The engine stops before the host goes, so no transfer is still talking to it when it is
        // destroyed.
        Engine::Reset();
        raw.reset();
        PackageFixture::TearDown();
    }
    // Both addresses are the same host, so a retry that switches to the other address is still
    // recorded there. The address is read at the call: a test that replaces `raw` must do so
    // before it calls this.
    HostPlayModeParameters Raw() {
        HostPlayModeParameters p = Online();
        p.RemoteServices = std::make_shared<TestRemote>(raw->Url(), raw->Url());
        return p;
    }
    fs::path CacheDir() const { return data / "Packages" / "DefaultPackage"; }
    // Takes the name from CacheStore, so a planted file lies exactly where the downloader looks
    // for its own part.
    fs::path PartOfBig() const { return CacheDir() / "Temp" / CacheStore::PartFileName(big); }
    std::vector<RawFileHost::Seen> BigRequests() const { return raw->Requests("/" + big.Name); }

    std::string content;
    Tarnwick::Tools::BuildResult built;
    std::unique_ptr<RawFileHost> raw;
    ManifestFile big;
};

}  // namespace

TEST_F(TransferResumeTest, ACutTransferIsContinuedWithARangeRequestAndVerifiedWhole) {
    auto package = Updated("1", Raw());
    // Set after Updated, so the manifest arrives uncut. The cut has to strike once: the
    // continuation is 1048576 - 300000 = 748576 bytes, itself longer than 300000, and is expected
    // to arrive whole.
    raw->SetMode({.cutAfter = 300000});
    auto downloader = package->CreateResourceDownloader(1, 3);
    // Starts at -1, so a callback that never runs cannot pass the comparison with the total below.
    std::int64_t lastBytes = -1;
    downloader->SetProgressCallback([&](int, int, std::int64_t, std::int64_t b) { lastBytes = b; });
    auto errors = RunDownload(downloader);
    // The streamed text is evaluated only when the check fails, so errors[0] is not touched on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors[0].second;
    ASSERT_EQ(downloader->Status(), OperationStatus::Succeed) << downloader->Error();
    auto seen = BigRequests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].range, "");
    EXPECT_EQ(seen[0].bodyBytes, 300000);
    EXPECT_EQ(seen[1].range, "bytes=300000-");
    EXPECT_EQ(seen[1].status, 206);
    EXPECT_EQ(seen[1].bodyBytes, kBig - 300000);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two megabytes of binary data.
    EXPECT_TRUE(ReadText(CacheDir() / "Files" / big.Name) == content);
    // The bytes kept from the first answer count once: a progress sum that added them again on the
    // resume would end above the total.
    EXPECT_EQ(lastBytes, downloader->TotalDownloadBytes());
    EXPECT_EQ(CountFiles(CacheDir() / "Temp"), 0);
}

TEST_F(TransferResumeTest, APartFileFromAnEarlierRunIsContinuedOrFetchedWhole) {
    struct Case {
        const char* name;
        bool honourRanges;
        std::string part;                    // left in Temp/ before the start
        std::vector<std::string> ranges;     // the Range headers asked, in order
        std::vector<std::int64_t> sent;      // body bytes of each answer
    };
    const std::string prefix = content.substr(0, 400000);
    // A good part of 400000 bytes leaves 648576 to fetch. A host that ignores the range sends all
    // 1048576, which must replace the part, not be appended to it. Wrong bytes show up only once
    // the rest has arrived, hence a second request from zero. The last part is 1048580 bytes,
    // longer than the file, so it cannot be a beginning of it and no range is asked.
    const Case cases[] = {
        {"continued", true, prefix, {"bytes=400000-"}, {kBig - 400000}},
        {"host ignores ranges", false, prefix, {"bytes=400000-"}, {kBig}},
        {"bytes that do not match", true, std::string(400000, 'z'), {"bytes=400000-", ""},
         {kBig - 400000, kBig}},
        {"longer than the file", true, content + "tail", {""}, {kBig}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine restarts first, so nothing from the previous case still uses the cache folder
        // or the host replaced next.
        RestartEngine();
        fs::remove_all(CacheDir());
        // A new host starts with an empty request list, so the counts below belong to this case
        // alone.
        raw = std::make_unique<RawFileHost>(hostDir);
        raw->SetMode({.honourRanges = c.honourRanges});
        WriteText(PartOfBig(), c.part);
        auto package = Updated("1", Raw());
        // No retries are allowed, yet the mismatching part takes two requests: dropping a bad part
        // and fetching the whole file must happen within one try and report no error.
        auto downloader = package->CreateResourceDownloader(10, 0);
        auto errors = RunDownload(downloader);
        EXPECT_TRUE(errors.empty()) << errors[0].second;
        EXPECT_EQ(downloader->Status(), OperationStatus::Succeed) << downloader->Error();
        auto seen = BigRequests();
        // Stops the test on a wrong count, because the loop indexes both lists. `ranges` and
        // `sent` must have the same length in each case.
        ASSERT_EQ(seen.size(), c.ranges.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].range, c.ranges[i]) << i;
            EXPECT_EQ(seen[i].bodyBytes, c.sent[i]) << i;
        }
        EXPECT_TRUE(ReadText(CacheDir() / "Files" / big.Name) == content) << "verified whole";
        EXPECT_FALSE(fs::exists(PartOfBig()));
    }
}

// The part already has the full length, so there is no range left to ask for. It only has to pass
// verification and move into place, which is why the request list for the big file stays empty.
TEST_F(TransferResumeTest, ACompletePartFromAnEarlierRunIsAcceptedWithoutATransfer) {
    WriteText(PartOfBig(), content);
    auto package = Updated("1", Raw());
    auto downloader = package->CreateResourceDownloader(10, 0);
    EXPECT_TRUE(RunDownload(downloader).empty());
    EXPECT_EQ(downloader->Status(), OperationStatus::Succeed);
    EXPECT_TRUE(BigRequests().empty());
    EXPECT_TRUE(package->IsHeld("Assets/big.bin"));
}

TEST_F(TransferResumeTest, DeadAndTricklingHostsEndInBoundedTime) {
    struct Case {
        const char* name;
        RawFileHost::Mode mode;
        const char* says;
    };
    // At 2000 bytes a second the big file would need about 524 seconds, though bytes never stop
    // coming. A check for silence alone would miss that, so each case expects its own wording in
    // the error.
    const Case cases[] = {
        {"accepts and never answers", {.dead = true}, "stalled"},
        {"trickles above the old speed floor", {.trickleBytesPerSecond = 2000}, "too slow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartEngine();
        fs::remove_all(CacheDir());
        raw = std::make_unique<RawFileHost>(hostDir);
        HostPlayModeParameters p = Raw();
        // One second for each limit keeps three tries short enough for the test.
        p.Transfer.StallSeconds = 1;
        p.Transfer.SlowGraceSeconds = 1;
        auto package = Updated("1", p);
        // The manifest has been fetched by now. Set earlier, the dead mode would fail the update
        // and not the download.
        raw->SetMode(c.mode);
        auto downloader = package->CreateResourceDownloader(10, 2);
        auto start = std::chrono::steady_clock::now();
        auto errors = RunDownload(downloader, 30);
        // Separates a download that ended by itself from a wait that merely ran out.
        ASSERT_TRUE(downloader->IsDone());
        EXPECT_EQ(downloader->Status(), OperationStatus::Failed);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].second.find(c.says), std::string::npos) << errors[0].second;
        // The path comes from the reported error, because with the dead host either file may be
        // the one that fails.
        EXPECT_EQ(raw->Requests("/" + errors[0].first).size(), 3u) << "the try and two retries";
        std::cout << c.name << ": failed after "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                  << " s\n";
    }
}

TEST_F(TransferResumeTest, AResetInTheMiddleStopsEveryThreadAndLeavesNoHalfFile) {
    auto package = Updated("1", Raw());
    // At 20000 bytes a second the big file takes about 52 seconds, which leaves plenty of time to
    // reset in the middle.
    raw->SetMode({.trickleBytesPerSecond = 20000});
    auto downloader = package->CreateResourceDownloader(10, 3);
    int progress = 0;
    downloader->SetProgressCallback([&](int, int, std::int64_t, std::int64_t) { ++progress; });
    downloader->BeginDownload();
    // Waits until bytes are on disk, so the reset hits a transfer that is really writing. The
    // existence test comes first because file_size throws on a missing file.
    ASSERT_TRUE(StepUntil([&] { return fs::exists(PartOfBig()) && fs::file_size(PartOfBig()) > 0; }))
        << "the download is under way";
    Engine::Reset();
    for (auto slot : {Runtime::Slot::Transfers, Runtime::Slot::Checks, Runtime::Slot::Files,
                      Runtime::Slot::Analytics})
        EXPECT_EQ(Runtime::Peek(slot), nullptr) << "a service still runs";
    EXPECT_EQ(Platform::Net::TransferEngine::InFlight(), 0);
    EXPECT_TRUE(downloader->IsDone());
    EXPECT_FALSE(fs::exists(CacheDir() / "Files" / big.Name)) << "nothing half-written in place";
    // A reset also removes the part, unlike the earlier-run parts in the tests above, which are
    // planted by hand.
    EXPECT_EQ(CountFiles(CacheDir() / "Temp"), 0);
    // Nothing runs after the reset: no callback, no file.
    int seen = progress;
    // At least 200 ms of steps: time for a leftover callback to be delivered, or for a surviving
    // transfer to write some 4000 bytes more.
    for (int i = 0; i < 50; ++i) {
        Engine::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    EXPECT_EQ(progress, seen);
    EXPECT_EQ(CountFiles(CacheDir() / "Temp"), 0);
    EXPECT_FALSE(fs::exists(CacheDir() / "Files" / big.Name));
}

TEST_F(TransferResumeTest, PartFilesAreNeverWrittenThroughASymbolicLink) {
    fs::path outside = temp.Path() / "Outside";
    fs::create_directories(outside);
    WriteText(outside / "victim", "keep me");
    struct Case {
        const char* name;
        // Run inside the loop, after the cache folder is wiped; planted any earlier, the link
        // would be removed again.
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"linked Temp/",
         [&] {
             fs::create_directories(CacheDir());
             fs::create_directory_symlink(outside, CacheDir() / "Temp");
         }},
        {"linked part file",
         [&] {
             fs::create_directories(CacheDir() / "Temp");
             // Opening this name for writing in the ordinary way would follow the link and
             // overwrite "keep me".
             fs::create_symlink(outside / "victim", PartOfBig());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartEngine();
        // remove_all deletes a link itself and does not follow it, so `outside` survives from case
        // to case.
        fs::remove_all(CacheDir());
        c.plant();
        auto package = Updated("1", Raw());
        auto downloader = package->CreateResourceDownloader(10, 0);
        auto errors = RunDownload(downloader);
        EXPECT_TRUE(errors.empty()) << errors[0].second;
        EXPECT_EQ(downloader->Status(), OperationStatus::Succeed) << downloader->Error();
        EXPECT_EQ(ReadText(outside / "victim"), "keep me");
        EXPECT_EQ(CountFiles(outside), 1) << "nothing written beside the link's target";
        // The link must have been replaced by a real folder, not just avoided for this one file.
        EXPECT_FALSE(fs::is_symlink(CacheDir() / "Temp"));
        EXPECT_TRUE(ReadText(CacheDir() / "Files" / big.Name) == content);
    }
}
