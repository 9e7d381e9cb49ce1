// A hostile code patch in a whole launcher on loopback: a replacement that never ends is
// stopped by its call budget and the step fails as its own body's error would, a patch that
// attaches a finaliser is refused at load, and the launcher program itself still keeps its
// time limit with such a patch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/LauncherFlowFixture.h"

extern char** environ;

using namespace TestSupport;
using GameCode::PatcherEventEnum;

namespace {

// LocateAotMeta is called by the metadata body outside its protected region.
constexpr const char* kLoopingLocate = R"(return {
    ["GameCode-PatcherLoadAOTMetaState-LocateAotMeta0"] = function(self, name)
        while true do end
    end,
})";

using PatchBudgetFlow = LauncherFlowFixture;

// The folder of this test program, where the build puts the launcher program too.
fs::path ProgramFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

struct ProgramRun {
    int status = -1;  // exit status, or -1 when it had to be killed
    double seconds = 0;
    std::string out, err;
};

// Runs `program` with `args`, its output in files of `folder`; killed after `bound`.
ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& args,
                      const fs::path& folder, std::chrono::seconds bound) {
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = (folder / "out.txt").string(),
                      errPath = (folder / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    auto start = std::chrono::steady_clock::now();
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (spawned != 0) return run;
    int wstatus = 0;
    for (;;) {
        if (waitpid(pid, &wstatus, WNOHANG) == pid) {
            if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
            break;
        }
        if (std::chrono::steady_clock::now() - start > bound) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    run.out = read(outPath);
    run.err = read(errPath);
    return run;
}

}  // namespace

TEST_F(PatchBudgetFlow, AnEndlessReplacementEndsByItsBudgetAndTheBodyFailsAsItsOwnErrorWould) {
    ShipPatch(kLoopingLocate);
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunFramesUntil([&] { return !log->Errors().empty(); }));
    for (int i = 0; i < 5; ++i) Platform::Engine::Engine::Step();  // frames go on
    EXPECT_EQ(CurrentState(), "PatcherLoadAOTMetaState");
    EXPECT_TRUE(events.empty());
    const std::string overrun =
        "operation 100 exceeded the instruction limit of 10000000 instructions";
    ASSERT_EQ(log->Errors().size(), 2u) << log->Errors().front();
    EXPECT_EQ(log->Errors()[0], "Patch: " + overrun);
    EXPECT_NE(log->Errors()[1].find("Unhandled error"), std::string::npos) << log->Errors()[1];
    EXPECT_NE(log->Errors()[1].find(overrun), std::string::npos) << log->Errors()[1];
    EXPECT_TRUE(Platform::Interp::MetadataRegistry::Registered().empty());
}

TEST_F(PatchBudgetFlow, APatchWithAFinaliserIsRefusedAtLoad) {
    ShipPatch(R"(
        setmetatable({}, { __gc = function() while true do end end })
        return {}
    )");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunFramesUntil([&] { return !events.empty(); }));
    EXPECT_EQ(EventKinds(), std::vector<PatcherEventEnum>{PatcherEventEnum::ResourceFail});
    EXPECT_EQ(CurrentState(), "PatcherWaitChoiceState");
    EXPECT_FALSE(GameCode::GameConfig::IsCodeHotfixed());
    EXPECT_TRUE(
        log->Contains("HotFixDll Failed: runtime error: HotFix:2: finalisers (__gc) are "
                      "not allowed in patch code"));
}

TEST_F(PatchBudgetFlow, TheLauncherProgramKeepsItsTimeLimitWithAnEndlessReplacement) {
    const fs::path launcher = ProgramFolder() / "launcher";
    if (!fs::exists(launcher)) GTEST_SKIP() << "no launcher program at " << launcher;
    ShipPatch(kLoopingLocate);
    BuildPackage();
    ProgramRun run = RunProgram(
        launcher,
        {"--headless", "--resources", resources.string(), "--package-dir", hostRoot.string(),
         "--data", (temp.Path() / "programdata").string(), "--max-seconds", "4"},
        temp.Path(), std::chrono::seconds(60));
    EXPECT_EQ(run.status, 3) << run.err << run.out;  // the time limit's status
    EXPECT_LT(run.seconds, 30.0);
    EXPECT_NE(run.err.find("gave up after 4 seconds"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("operation 100 exceeded the instruction limit"), std::string::npos)
        << run.err;
}
