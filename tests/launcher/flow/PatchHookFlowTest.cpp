// Code patches loaded by the real code-patch state in a whole launcher on loopback: the patch
// ships as the package's "Assets/HotFix/Code/Android/HotFix.bytes" and replaces operations of
// the steps that follow it.
#include <gtest/gtest.h>

#include "tarnwick/platform/codepatch/PatchHost.h"
#include "tarnwick/launcher/flow/PlatformHelper.h"
#include "tarnwick/platform/interp/MetadataRegistry.h"
#include "support/LauncherFlowFixture.h"

using namespace TestSupport;
using GameCode::Patcher;
using Platform::CodePatch::PatchHost;
using Platform::CodePatch::Values;
using Platform::Engine::Engine;

namespace {

class PatchHookFlow : public LauncherFlowFixture {
protected:
    std::vector<Values> recorded;  // the arguments of every host.record call, in order

    void SetUp() override {
        LauncherFlowFixture::SetUp();
        PatchHost::RegisterFunction("record", [this](const Values& args) {
            recorded.push_back(args);
            return Values{};
        });
    }

    // The address of the machine's current state object (what its handle points at).
    static void* CurrentStateObject() {
        return dynamic_cast<void*>(Patcher::I()->Fsm()->CurState().get());
    }

    // Runs some frames more, to show that nothing moves on.
    static void StepFrames(int n) {
        for (int i = 0; i < n; ++i) Engine::Step();
    }
};

}  // namespace

TEST_F(PatchHookFlow, ReplacedPlatformStringMovesEveryLaterLocationWhileTheLoadingBodyRunsOn) {
    // The package carries the metadata and the game code under "iOS" only; the code patch,
    // located before the patch was loaded, stays under "Android".
    fs::rename(assets / "Assets/HotFix/AOTMeta/Android", assets / "Assets/HotFix/AOTMeta/iOS");
    fs::create_directories(assets / "Assets/HotFix/Code/iOS");
    fs::rename(assets / "Assets/HotFix/Code/Android/Game.bytes",
               assets / "Assets/HotFix/Code/iOS/Game.bytes");
    // The code-patch state's own operations are replaced too: its running body must not call
    // them again.
    ShipPatch(R"(return {
        ["GameCode-PlatformHelper-GetPlatformString0"] = function() return "iOS" end,
        [107] = function(self) host.record("Enter") end,
        [108] = function(self) host.record("LoadHotFixDll") end,
        [110] = function(self, name) host.record("LocateDll", name) return name end,
    })");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunFramesUntil([&] {
        return CurrentState() == "PatcherDownloadState" ||
               CurrentState() == "PatcherSimulateDownloadState" || !events.empty();
    })) << CurrentState();
    EXPECT_TRUE(GameCode::GameConfig::IsCodeHotfixed());
    EXPECT_EQ(Count(GameCode::PatcherEventEnum::ResourceFail), 0) << CurrentState();
    EXPECT_EQ(Platform::Interp::MetadataRegistry::Registered().size(), 11u);
    EXPECT_EQ(GameCode::PlatformHelper::GetPlatformString(), "iOS");
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(log->Errors().empty()) << log->Errors().front();
}

TEST_F(PatchHookFlow, ReplacedEnterOfTheMetadataStateKeepsTheMetadataFromLoading) {
    ShipPatch(R"(return {
        [97] = function(self)
            host.record(self)
            host["GameCode-PatcherLoadAOTMetaState-BaseEnter"](self)
            -- a proxy refuses an object that is not its class's live instance
            local ok, err = pcall(host["GameCode-PatcherLoadGameDllState-BaseEnter"], self)
            host.record(ok, tostring(err))
        end,
    })");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherLoadAOTMetaState"));
    StepFrames(10);
    EXPECT_EQ(CurrentState(), "PatcherLoadAOTMetaState");
    EXPECT_TRUE(Platform::Interp::MetadataRegistry::Registered().empty());
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(recorded.size(), 2u);
    // the replacement was handed the state object itself
    EXPECT_EQ(recorded[0][0].AsObject().Pointer, CurrentStateObject());
    EXPECT_EQ(recorded[0][0].AsObject().TypeName, "GameCode.PatcherLoadAOTMetaState");
    EXPECT_EQ(recorded[1], (Values{false,
                                   "host function 'GameCode-PatcherLoadGameDllState-BaseEnter' "
                                   "needs a GameCode.PatcherLoadGameDllState as its first "
                                   "argument"}));
    EXPECT_TRUE(log->Errors().empty()) << log->Errors().front();
}

TEST_F(PatchHookFlow, ReplacedLoadGameDllKeepsItsBodyFromStarting) {
    ShipPatch(R"(return {
        ["GameCode-PatcherLoadGameDllState-LoadGameDll0"] = function(self) host.record(self) end,
    })");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherLoadGameDllState"));
    StepFrames(10);
    EXPECT_EQ(CurrentState(), "PatcherLoadGameDllState");
    EXPECT_EQ(Platform::Interp::MetadataRegistry::Registered().size(), 11u);  // the step before ran
    ASSERT_EQ(recorded.size(), 1u);  // Enter ran its own body, which called the replacement
    EXPECT_EQ(recorded[0][0].AsObject().Pointer, CurrentStateObject());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(log->Contains("Game code running"));
    EXPECT_TRUE(log->Errors().empty()) << log->Errors().front();
}

TEST_F(PatchHookFlow, AnErrorOfAReplacementEndsTheBodyThatCalledIt) {
    // LocateAotMeta is called by the metadata body outside its protected region: the error
    // ends the body as an error of the own operation would, logged as unhandled.
    ShipPatch(R"(return {
        ["GameCode-PatcherLoadAOTMetaState-LocateAotMeta0"] = function(self, name)
            error("no metadata for " .. name)
        end,
    })");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunFramesUntil([&] { return !log->Errors().empty(); }));
    StepFrames(5);
    EXPECT_EQ(CurrentState(), "PatcherLoadAOTMetaState");
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(log->Errors().size(), 1u);
    EXPECT_NE(log->Errors()[0].find("Unhandled error"), std::string::npos) << log->Errors()[0];
    EXPECT_NE(log->Errors()[0].find("HotFix:3: no metadata for "), std::string::npos)
        << log->Errors()[0];
}
