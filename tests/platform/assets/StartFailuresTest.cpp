// Why a package start failed reaches the log (the launcher looks at no start's status), and
// two launchers on one data folder: the second waits for the first, saying so in the log,
// and fails clearly when the first stays too long.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

#include "AssetsTestSupport.h"

// POSIX leaves it to the program to declare this; it hands the test's own environment to the child
// process.
extern char** environ;

using namespace AssetsTest;

namespace {

// A built-in file query over a damaged built-in file list: it throws the way the launcher's
// does for a list that names a file twice.
class DamagedListQuery : public IBuildinQueryServices {
public:
    // Throws for every file asked about, so the start meets an exception from the launcher's code
    // instead of a plain yes or no.
    bool Query(const std::string&, const std::string& fileName, const std::string&) override {
        throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                    fileName);
    }
};

// Another launcher: a process that holds the cache folder's lock for `seconds`.
class LockHolder {
public:
    // Runs the flock command, which takes the lock on the file "Lock" and only then starts the
    // script. The script first creates holder.ready, so the presence of that file shows that the
    // lock is held. The constructor returns once it appears, or after 10 seconds without it.
    LockHolder(const fs::path& cacheFolder, double seconds) {
        fs::create_directories(cacheFolder);
        fs::path ready = cacheFolder / "holder.ready";
        std::string script = "touch '" + ready.string() + "'; sleep " + std::to_string(seconds);
        std::string lock = (cacheFolder / "Lock").string();
        // The pointers refer to the local strings `lock` and `script`, which must stay alive until
        // the spawn call below.
        const char* argv[] = {"flock", lock.c_str(), "-c", script.c_str(), nullptr};
        // A process group of its own, so that the shell and its sleep go with it, and no
        // output of theirs keeps the test's streams open.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid; this is what lets the
        // destructor signal the whole group with -m_Pid.
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            posix_spawn_file_actions_addopen(&files, fd, "/dev/null", O_RDWR, 0);
        // posix_spawnp returns an error number, not -1, on failure. m_Pid is then set to -1 so
        // that the wait loop, Running and the destructor all leave it alone.
        if (posix_spawnp(&m_Pid, "flock", &files, &attr, const_cast<char**>(argv), environ))
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_Pid > 0 && !fs::exists(ready) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_Ready = fs::exists(ready);
    }
    ~LockHolder() {
        if (m_Pid <= 0) return;
        ::kill(-m_Pid, SIGTERM);
        ::waitpid(m_Pid, nullptr, 0);
    }
    bool Ready() const { return m_Ready; }
    // With WNOHANG, waitpid returns at once, and 0 means that the child exists but has not ended.
    bool Running() const { return m_Pid > 0 && ::waitpid(m_Pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_Pid = -1;
    bool m_Ready = false;
};

class StartFailuresTest : public PackageFixture {};

}  // namespace

TEST_F(StartFailuresTest, AStartThatFailsLogsWhy) {
    // `damage` is run on a freshly built package, and `cause` must turn up both in the operation's
    // error and in the log.
    struct Case {
        const char* what;
        bool offline;
        std::function<void()> damage;
        const char* cause;
    };
    const fs::path shipped = resources / BuildinFolderName / "DefaultPackage";
    // The first case changes one letter, "Assets/Data" to "assets/Data", which leaves the manifest
    // well formed so that only its signature can fail. The last case damages no file: its failure
    // comes from DamagedListQuery.
    const Case cases[] = {
        {"a damaged built-in manifest, offline", true,
         [&] {
             fs::path m = shipped / PackageManifest::ManifestFileName("DefaultPackage", "1");
             std::string text = ReadText(m);
             text[text.find("Assets/Data")] = 'a';
             WriteText(m, text);
         },
         "the manifest's signature does not verify"},
        {"no built-in version, offline", true,
         [&] {
             fs::remove(shipped / PackageManifest::VersionFileName("DefaultPackage"));
         },
         "No built-in version of package 'DefaultPackage'"},
        {"a damaged built-in file list, online", false, [] {},
         "An item with the same key has already been added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a restarted engine, an empty data folder and a new build, so
        // damage from the case before cannot carry over.
        RestartEngine();
        fs::remove_all(data);
        Build("1", Two(), true, {"Assets/Code/"});
        c.damage();
        // Cleared after the build and the damage, so that only this start's own messages can
        // satisfy the check below.
        log.Clear();
        auto package = AssetsManager::CreatePackage("DefaultPackage");
        std::shared_ptr<InitializationOperation> init;
        if (c.offline) {
            init = package->InitializeAsync(OfflinePlayModeParameters{});
        } else {
            auto p = Online(std::make_shared<DamagedListQuery>());
            init = package->InitializeAsync(p);
        }
        Wait(init);
        EXPECT_EQ(init->Status(), OperationStatus::Failed);
        EXPECT_NE(init->Error().find(c.cause), std::string::npos) << init->Error();
        // Both texts are required: that the package did not start, and why.
        EXPECT_TRUE(Logged({"Package 'DefaultPackage' did not start", c.cause}))
            << "the log holds no cause";
    }
}

TEST_F(StartFailuresTest, ASecondLauncherWaitsForTheFirstAndSaysSo) {
    Build("1", Two());
    // The folder must be the one the package will lock, and the holder must have the lock before
    // InitializeAsync runs, or there would be nothing to wait for.
    LockHolder first(data / "Packages" / "DefaultPackage", 1.5);
    ASSERT_TRUE(first.Ready()) << "flock (util-linux) holds the lock";
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto init = package->InitializeAsync(Online());
    ASSERT_TRUE(StepUntil([&] { return Logged({"is in use by another launcher; waiting"}); }, 5));
    // These two checks have to run while the holder still has its 1.5 seconds. They show that the
    // start is pending and has not created its journal in a folder that someone else is using.
    EXPECT_EQ(init->Status(), OperationStatus::Processing) << "it waits, nothing written";
    EXPECT_FALSE(fs::exists(data / "Packages" / "DefaultPackage" / "Journal"));
    Wait(init, 20);
    EXPECT_EQ(init->Status(), OperationStatus::Succeed) << init->Error();
    // The lock is released when the flock process ends, so a start that succeeded while it was
    // still running would have ignored the lock.
    EXPECT_FALSE(first.Running()) << "it went on only once the first one had ended";
    EXPECT_TRUE(Logged({"DefaultPackage", "is free; starting"}));
    // Fetching a manifest afterwards shows that the package is fully usable after the delay, not
    // merely marked as started.
    auto update = package->UpdatePackageManifestAsync("1");
    Wait(update);
    EXPECT_EQ(update->Status(), OperationStatus::Succeed) << update->Error();
}

TEST_F(StartFailuresTest, ALauncherThatStaysTooLongFailsTheSecondClearly) {
    Build("1", Two());
    // Thirty seconds is far beyond the one-second wait set below, so the lock cannot come free
    // during the test. The destructor ends the holder early, so the test does not last that long.
    LockHolder first(data / "Packages" / "DefaultPackage", 30);
    ASSERT_TRUE(first.Ready()) << "flock (util-linux) holds the lock";
    auto package = AssetsManager::CreatePackage("DefaultPackage");
    auto p = Online();
    p.CacheLockWaitSeconds = 1;
    auto init = package->InitializeAsync(p);
    Wait(init, 10);
    EXPECT_EQ(init->Status(), OperationStatus::Failed);
    EXPECT_NE(init->Error().find("is in use by another launcher (waited 1 s)"), std::string::npos)
        << init->Error();
    EXPECT_TRUE(Logged({"did not start", "in use by another launcher"}));
    // The failed start must leave the first launcher running; this also proves that the lock was
    // held throughout.
    EXPECT_TRUE(first.Running());
}
