// The launcher's start-up flow end to end, in deterministic frames against the version service
// and the package host on loopback: every row of the transition table, the events with their
// argument arrays, the dialogs and their buttons, and the log lines.
#include <gtest/gtest.h>

#include <any>
#include <algorithm>

#include "tarnwick/platform/codepatch/PatchRegistry.h"
#include "tarnwick/platform/engine/Preferences.h"
#include "tarnwick/platform/interp/MetadataRegistry.h"
#include "support/LauncherFlowFixture.h"

using namespace TestSupport;
using GameCode::Patcher;
using GameCode::PatcherEventEnum;
using Platform::Engine::Application;
using Platform::Engine::Engine;
using Platform::UI::HeadlessPresenter;

namespace {
class LauncherFlow : public LauncherFlowFixture {
protected:
    // The game code's own start-up scene is open and it said so.
    bool RunToGame() {
        // Judges by the active scene's name alone and returns false if the scene does not open
        // within the fixture's run.
        return RunFramesUntil([&] { return Engine::ActiveScene() == "StartupScene"; });
    }
    bool Logged(const std::string& text) const { return log->Contains(text); }
    bool ErrorLogged(const std::string& text) const {
        // Looks for a part of the text, because error lines carry details after the fixed wording.
        for (auto& e : log->Errors())
            if (e.find(text) != std::string::npos) return true;
        return false;
    }
};
}  // namespace

TEST_F(LauncherFlow, FirstStartDownloadsTheMissingFilesThenOpensTheStartupScene) {
    BuildPackage();
    StartLauncher();
    Engine::Step();  // first frame: the initial state runs and hands over inside its Enter
    EXPECT_EQ(CurrentState(), "PatcherGetVersionState");
    EXPECT_TRUE(Application::RunInBackground());
    EXPECT_EQ(Application::TargetFrameRate(), 60);

    ASSERT_TRUE(RunToGame()) << HeadlessPresenter::Describe();
    EXPECT_TRUE(GameCode::GameConfig::ServerVersion().has_value());
    EXPECT_EQ(GameCode::GameConfig::ServerVersion()->PatchVersion, 3);
    auto kinds = EventKinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), PatcherEventEnum::BeginDownload);
    EXPECT_EQ(kinds.back(), PatcherEventEnum::EndDownload);
    // Together with the front and back checks this puts all progress between a single begin and
    // the end.
    EXPECT_EQ(Count(PatcherEventEnum::BeginDownload), 1);
    EXPECT_GE(Count(PatcherEventEnum::DownloadProgress), 1);
    for (auto& e : events) {
        if (e.event == PatcherEventEnum::DownloadProgress) {
            // Progress carries exactly one float from 0 to 1. The size is asserted before the
            // element is read, and any_cast needs a float: a stored double would throw.
            ASSERT_EQ(e.args->size(), 1u);
            float v = std::any_cast<float>((*e.args)[0]);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        } else {
            // The other events still pass an argument array, an empty one and not a null pointer.
            EXPECT_TRUE(e.args && e.args->empty());
        }
    }
    // the metadata of all eleven libraries and the game code came before the download
    EXPECT_EQ(Platform::Interp::MetadataRegistry::Registered().size(), 11u);
    EXPECT_TRUE(log->Contains("Patcher Destroyed"));  // the launcher scene was replaced
    EXPECT_FALSE(Patcher::IsExist());
    // The game code requests the quit itself, so its log line is looked for only after that.
    ASSERT_TRUE(RunFramesUntil([] { return Application::IsQuitRequested(); }));
    EXPECT_TRUE(Logged("Game code running on the framework"));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log->Errors().empty()) << log->Errors().front();
}

TEST_F(LauncherFlow, NothingToDownloadRaisesThirtySimulatedStepsOnePerFrame) {
    // Everything ships inside the application: the downloader finds nothing missing.
    fs::remove_all(assets / "Assets/Data");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherSimulateDownloadState"));
    std::vector<std::int64_t> frames;
    std::vector<float> values;
    auto* patcher = Patcher::I();
    // Attached as soon as the state is seen, because all thirty steps have to be counted, starting
    // with the one whose value is 0.
    patcher->Event().AddHandler(PatcherEventEnum::DownloadProgress,
                                Tarnwick::Core::EntityEventHandler::From(
                                    [&](const std::shared_ptr<Tarnwick::Core::EventArgs>& args) {
                                        frames.push_back(Engine::FrameCount());
                                        values.push_back(std::any_cast<float>((*args)[0]));
                                    }));
    // -1 means not seen yet. The first frame that shows the finish state is kept, and the scene
    // test ends the run if that state slips by between two checks.
    std::int64_t finishFrame = -1;
    ASSERT_TRUE(RunFramesUntil([&] {
        if (finishFrame < 0 && CurrentState() == "PatcherFinishState") finishFrame = Engine::FrameCount();
        return finishFrame >= 0 || Engine::ActiveScene() == "StartupScene";
    }));
    ASSERT_EQ(values.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        // The values run from 0/30 to 29/30, about 0.967, so 1 is not reached. Exact comparison
        // works because the expected value comes from the same float division.
        EXPECT_EQ(values[i], static_cast<float>(i) / 30.0f) << i;
        // The first step has no predecessor to compare its frame with.
        if (i) {
            EXPECT_EQ(frames[i], frames[i - 1] + 1) << i;
        }
    }
    EXPECT_EQ(finishFrame, frames.back());  // the finish state in the frame of the 30th
    // The simulated path raises progress alone, without the begin and end events of a real
    // download.
    EXPECT_EQ(Count(PatcherEventEnum::BeginDownload), 0);
    EXPECT_EQ(Count(PatcherEventEnum::EndDownload), 0);
}

TEST_F(LauncherFlow, VersionFailureWaitsForThePlayerAndRetryAsksAgain) {
    BuildPackage();
    temp.Write("version.json", "not a version record");  // the service answers an error status
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherWaitChoiceState"));
    ASSERT_EQ(EventKinds(), std::vector<PatcherEventEnum>{PatcherEventEnum::GetVersionFail});
    // This event is raised after the move to the waiting state, whereas a download failure is
    // raised before its move.
    EXPECT_EQ(events[0].stateWhenRaised, "PatcherWaitChoiceState");
    EXPECT_TRUE(events[0].args && events[0].args->empty());
    EXPECT_FALSE(GameCode::GameConfig::ServerVersion().has_value());
    auto texts = VisibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Could not get the version information. Check your connection and try again."),
              texts.end());
    EXPECT_NE(HeadlessPresenter::FindButton("Quit"), nullptr);
    for (int i = 0; i < 5; ++i) Engine::Step();
    EXPECT_EQ(CurrentState(), "PatcherWaitChoiceState");  // waits for a button
    // Later checks compare with this count, so it does not matter how many requests the failed
    // attempt took.
    int answeredBefore = version->Answered();
    // The good record must be in place before the press, because the press starts the new request.
    WriteVersionFile();
    ASSERT_TRUE(HeadlessPresenter::Press("Retry"));
    EXPECT_EQ(CurrentState(), "PatcherGetVersionState");  // a new state object asks again
    ASSERT_TRUE(RunToGame());
    // The retry needs exactly one more answer from the service.
    EXPECT_EQ(version->Answered(), answeredBefore + 1);
}

TEST_F(LauncherFlow, NewerApplicationBuildForcesAnUpdateThatNeverGoesOn) {
    // Set before the package and the version record are written, so that both are made with the
    // new build number.
    bundleVersion = 12;
    BuildPackage();
    WriteVersionFile();
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherWaitChoiceState"));
    ASSERT_EQ(EventKinds(), std::vector<PatcherEventEnum>{PatcherEventEnum::ForceUpdateApk});
    ASSERT_TRUE(GameCode::GameConfig::ServerVersion().has_value());  // stored before the event
    EXPECT_EQ(HeadlessPresenter::FindButton("Quit"), nullptr);     // no left button
    // The second round shows that the dialog shown again still has a working button and is not
    // merely visible.
    for (int press = 1; press <= 2; ++press) {
        ASSERT_TRUE(HeadlessPresenter::Press("Update")) << HeadlessPresenter::Describe();
        EXPECT_EQ(openedUrls.size(), static_cast<std::size_t>(press));
        EXPECT_NE(HeadlessPresenter::FindButton("Update"), nullptr);  // shown again
        EXPECT_EQ(CurrentState(), "PatcherWaitChoiceState");
    }
    EXPECT_EQ(openedUrls[0], "https://updates.example/app");
}

TEST_F(LauncherFlow, UpdateButtonWithoutAnAddressOpensNothing) {
    bundleVersion = 12;
    BuildPackage();
    WriteVersionFile("");
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherWaitChoiceState"));
    // The press is accepted even though no page opens, and the dialog returns so that the player
    // is not left without a button.
    ASSERT_TRUE(HeadlessPresenter::Press("Update"));
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_NE(HeadlessPresenter::FindButton("Update"), nullptr);
}

TEST_F(LauncherFlow, ManifestFailureOffersOnlyQuitting) {
    BuildPackage();
    // The version request succeeds here; the failure comes from the package host, one stage later.
    host->FailFile("DefaultPackage.version");
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherWaitChoiceState"));
    ASSERT_EQ(EventKinds(), std::vector<PatcherEventEnum>{PatcherEventEnum::UpdateManifestFail});
    EXPECT_EQ(events[0].stateWhenRaised, "PatcherWaitChoiceState");
    // Only the version and download failures offer another try; this one leaves quitting as the
    // sole choice.
    EXPECT_EQ(HeadlessPresenter::FindButton("Retry"), nullptr);
    ASSERT_TRUE(HeadlessPresenter::Press("Quit"));
    EXPECT_TRUE(Application::IsQuitRequested());
}

TEST_F(LauncherFlow, RejectedCodePatchIsAResourceFailure) {
    ShipPatch("return {[1] = function( end}");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherWaitChoiceState"));
    ASSERT_EQ(EventKinds(), std::vector<PatcherEventEnum>{PatcherEventEnum::ResourceFail});
    EXPECT_EQ(events[0].stateWhenRaised, "PatcherWaitChoiceState");
    EXPECT_TRUE(ErrorLogged("HotFixDll Failed: "));
    EXPECT_FALSE(GameCode::GameConfig::IsCodeHotfixed());
    EXPECT_TRUE(Platform::Interp::MetadataRegistry::Registered().empty());
    EXPECT_EQ(HeadlessPresenter::FindButton("Retry"), nullptr);
}

TEST_F(LauncherFlow, LoadedCodePatchMarksTheCodeHotfixed) {
    ShipPatch("return {}");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherLoadAOTMetaState") || RunUntilState("PatcherDownloadState"));
    EXPECT_TRUE(GameCode::GameConfig::IsCodeHotfixed());
}

TEST_F(LauncherFlow, MissingFifthMetadataFileStopsAfterFourRegistrations) {
    // Removed before the build, so the package itself lacks the file.
    fs::remove(assets / "Assets/HotFix/AOTMeta/Android/Tarnwick.Lib.bytes");
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherWaitChoiceState"));
    EXPECT_EQ(EventKinds(), std::vector<PatcherEventEnum>{PatcherEventEnum::ResourceFail});
    EXPECT_TRUE(ErrorLogged("DownLoad AOTMeta failed"));
    // Libraries are registered one after another. The four before the gap stay registered; they
    // are not rolled back.
    EXPECT_EQ(Platform::Interp::MetadataRegistry::Registered().size(), 4u);
}

TEST_F(LauncherFlow, GameCodeThatCannotLoadLeavesTheFlowInItsStateWithoutADialog) {
    // The file exists and downloads, but its content cannot be loaded, which sets this case apart
    // from a missing resource.
    std::ofstream(assets / "Assets/HotFix/Code/Android/Game.bytes") << "these bytes are no module";
    BuildPackage();
    StartLauncher();
    ASSERT_TRUE(RunFramesUntil([&] { return !log->Errors().empty(); }));
    // Extra frames give the flow a chance to move on or open a dialog late, and it must do
    // neither.
    for (int i = 0; i < 5; ++i) Engine::Step();
    EXPECT_EQ(CurrentState(), "PatcherLoadGameDllState");
    // No failure event is raised: the error is only logged, so the player interface has nothing to
    // react to.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ErrorLogged("Unhandled error"));
    EXPECT_EQ(HeadlessPresenter::FindButton("Quit"), nullptr);
}

TEST_F(LauncherFlow, HotLoadedCodeSwitchedOffSkipsMetadataAndGameCode) {
    BuildPackage();
    temp.Write("resources/Config/GameConfig.json", R"({"RepoVersion":0,"OnlineAB":1})");
    // Stands between writing the file and starting the launcher, so that settings read earlier do
    // not carry over.
    GameCode::GameConfig::ResetForTests();
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherDownloadState"));
    // The download state is reached with nothing registered, so the metadata stage was passed
    // over.
    EXPECT_TRUE(Platform::Interp::MetadataRegistry::Registered().empty());
}

TEST_F(LauncherFlow, FailedDownloadWaitsThenRetryWithAFreshStateCompletes) {
    BuildPackage();
    // one data file answers 404 through every retry
    std::string failing;
    for (auto& entry : fs::directory_iterator(hostRoot))
        if (entry.path().filename().string().rfind("chunk_3_", 0) == 0) failing = entry.path().filename();
    // Without a match the host would be told to fail a nameless file and the test would prove
    // nothing.
    ASSERT_FALSE(failing.empty());
    host->FailFile(failing);
    StartLauncher();
    ASSERT_TRUE(RunUntilState("PatcherWaitChoiceState"));
    ASSERT_EQ(Count(PatcherEventEnum::DownloadFail), 1);
    // The count above guarantees a match, so the iterator can be dereferenced.
    auto fail = std::find_if(events.begin(), events.end(),
                             [](auto& e) { return e.event == PatcherEventEnum::DownloadFail; });
    EXPECT_EQ(fail->stateWhenRaised, "PatcherDownloadState");  // raised before the move
    ASSERT_EQ(fail->args->size(), 1u);
    // The argument is the plain file name as a std::string; another text type would make any_cast
    // throw.
    EXPECT_EQ(std::any_cast<std::string>((*fail->args)[0]), failing);
    EXPECT_TRUE(ErrorLogged("Download file [" + failing + "] failed: "));
    EXPECT_EQ(fail, events.end() - 1);  // nothing raised after it
    // The host must be healthy again before the press, which re-enters the download state at once.
    host->ClearFaults();
    ASSERT_TRUE(HeadlessPresenter::Press("Retry"));
    EXPECT_EQ(CurrentState(), "PatcherDownloadState");
    ASSERT_TRUE(RunToGame());
    // The failed attempt sent no end event, so this one belongs to the retry.
    EXPECT_EQ(EventKinds().back(), PatcherEventEnum::EndDownload);
}

TEST_F(LauncherFlow, RetryPressedBeforeTheDoneTestIsNotRefused) {
    BuildPackage();
    std::string failing;
    for (auto& entry : fs::directory_iterator(hostRoot))
        if (entry.path().filename().string().rfind("chunk_5_", 0) == 0) failing = entry.path().filename();
    host->FailFile(failing);
    StartLauncher();
    bool pressed = false;
    // answer the dialog inside the failure event, while the download state is still current
    Patcher::I()->Event().AddHandler(
        PatcherEventEnum::DownloadFail,
        Tarnwick::Core::EntityEventHandler::From([&](const std::shared_ptr<Tarnwick::Core::EventArgs>&) {
            host->ClearFaults();
            // The press asks for the download state while that same state is current and still
            // inside its own event. The request must neither be dropped as a duplicate nor be
            // undone when the event returns.
            pressed = HeadlessPresenter::Press("Retry");
        }));
    ASSERT_TRUE(RunFramesUntil([&] { return pressed; }));
    ASSERT_TRUE(RunToGame()) << CurrentState();
    // One failure in total: the retry that was started inside the event ran through.
    EXPECT_EQ(Count(PatcherEventEnum::DownloadFail), 1);
    for (auto& e : log->Errors()) EXPECT_EQ(e.find("Duplicate set state"), std::string::npos) << e;
}

TEST_F(LauncherFlow, StoredLanguageWithoutTextsFallsBackToTheSystemLanguage) {
    BuildPackage();
    // The choice is stored as text, and 5 is an index for which the launcher has no texts.
    Platform::Engine::Preferences::SetString("Lang", "5");
    StartLauncher();
    EXPECT_EQ(Patcher::I()->LangIndex(), 2);
    EXPECT_TRUE(ErrorLogged("language index 5"));
    // The fallback does not stop the start-up: the state machine exists and texts can be read.
    ASSERT_NE(Patcher::I()->Fsm(), nullptr);
    EXPECT_EQ(Patcher::I()->GetUIText(2), "Quit");
    EXPECT_EQ(Platform::Engine::Preferences::GetString("Lang"), "5");  // the stored choice stays
}

TEST_F(LauncherFlow, SecondDriverStopsAfterItsRefusedClaim) {
    BuildPackage();
    StartLauncher();
    Patcher* first = Patcher::I();
    auto* second = Platform::Engine::GameObject::Create("Patcher (2)")->AddComponent<Patcher>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Fsm(), nullptr);  // nothing after the refused claim
    EXPECT_EQ(Patcher::I(), first);
    Engine::Step();
    EXPECT_EQ(Engine::Find("Patcher (2)"), nullptr);
    // the first driver's flow goes on: still asking for the version, or, when the loopback
    // service has answered before this frame, one step further
    const std::string state = CurrentState();
    EXPECT_TRUE(state == "PatcherGetVersionState" || state == "PatcherVersionReadyState") << state;
}

TEST_F(LauncherFlow, VersionLabelIsWrittenAtWakeAndNeverRefreshed) {
    BuildPackage();
    StartLauncher();
    // Copied now, so the later check compares with the text from the start and not with what
    // DisplayVersionNumber returns by then.
    std::string label = GameCode::GameConfig::DisplayVersionNumber();
    auto texts = VisibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end());
    // Either state will do, depending on whether files are missing; both come after the server's
    // version has been received.
    ASSERT_TRUE(RunUntilState("PatcherDownloadState") || RunUntilState("PatcherSimulateDownloadState"));
    // The list is a snapshot and has to be fetched again to show the label as it is now.
    texts = VisibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end());
}
