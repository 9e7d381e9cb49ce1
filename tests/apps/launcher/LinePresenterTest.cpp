// The line presenter against a hand-made interface, with a clock the test moves: the lines
// it writes, the throttling of progress lines, and the scripted answers to dialogs.
#include <gtest/gtest.h>

#include <sstream>

#include "HandMadeScene.h"
#include "LinePresenter.h"

using Launcher::LinePresenter;
using Platform::Engine::LogLevel;

namespace {

// Each test changes the scene, calls Frame by hand and compares what arrived in the two string
// streams. Time moves only when a test changes `now`, so the one-second rule is tested without
// waiting.
class LinePresenterTest : public ::testing::Test {
protected:
    LauncherTests::HandMadeScene scene;
    std::ostringstream out, err;
    double now = 100.0;

    std::unique_ptr<LinePresenter> Make(std::vector<std::string> answers = {}, bool quiet = false) {
        // The clock reads `now` through `this` at each call, so a presenter already made sees
        // later changes to it.
        return std::make_unique<LinePresenter>(
            out, err, LinePresenter::Settings{quiet, std::move(answers)}, [this] { return now; });
    }
    std::vector<std::string> Lines(const std::ostringstream& stream) const {
        std::vector<std::string> lines;
        std::istringstream in(stream.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::vector<std::string> Lines() const { return Lines(out); }
    std::vector<std::string> ProgressLines() const {
        std::vector<std::string> p;
        for (auto& l : Lines())
            if (l.rfind("progress: ", 0) == 0) p.push_back(l);
        return p;
    }
};

TEST_F(LinePresenterTest, WritesLogLinesToTheErrorStreamAndTheVersionLabelOnce) {
    auto p = Make();
    p->Frame({{LogLevel::Info, "hello"}, {LogLevel::Error, "it broke"}});
    p->Frame({});
    // The second frame had the same label text and adds no line; the changed text brings the
    // second label line.
    scene.version->SetText("V 1.1.0G3");
    p->Frame({});
    // The log on the error stream, what the interface shows on the output.
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"label: V 1.1.0G", "label: V 1.1.0G3"}));
    EXPECT_EQ(Lines(err), (std::vector<std::string>{"log: hello", "error: it broke"}));

    out.str("");
    err.str("");
    // A new presenter has not written the label yet, so the unchanged text appears once more.
    // Quiet drops the info line but keeps the error and the label.
    auto quiet = Make({}, true);
    quiet->Frame({{LogLevel::Info, "hello"}, {LogLevel::Error, "it broke"}});
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"label: V 1.1.0G3"}));
    EXPECT_EQ(Lines(err), (std::vector<std::string>{"error: it broke"}));
}

TEST_F(LinePresenterTest, ProgressLinesAreThrottledToTenPercentStepsOrOnePerSecond) {
    auto p = Make();
    p->Frame({});  // the bar starts at 0: no line
    // Small steps within one second and one 10 % band: held back.
    for (float f : {0.01f, 0.02f, 0.05f}) {
        scene.bar->SetFillAmount(f);
        // Three steps of 0.1 add up to 0.3 seconds, and the fill stays at 5 % or less, so neither
        // limit is reached.
        now += 0.1;
        p->Frame({});
    }
    EXPECT_TRUE(ProgressLines().empty());
    // The clock stands still here, so the new band alone brings the line out.
    scene.bar->SetFillAmount(0.12f);  // a new 10 % band
    p->Frame({});
    EXPECT_EQ(ProgressLines(), (std::vector<std::string>{"progress: 12%"}));
    // Same band and same time as the 12 % line, so 15 % is held back; 16 % replaces it before the
    // second is over and 15 % is never written.
    scene.bar->SetFillAmount(0.15f);
    p->Frame({});
    now += 1.0;  // a second later the held-back value is written
    scene.bar->SetFillAmount(0.16f);
    p->Frame({});
    EXPECT_EQ(ProgressLines().back(), "progress: 16%");
    // Again the same band with no time passed: 17 % stays held until the bar is disabled below.
    scene.bar->SetFillAmount(0.17f);
    p->Frame({});
    // The bar goes away (the launcher scene closed): its last value is still written.
    scene.bar->SetEnabled(false);
    p->Frame({});
    EXPECT_EQ(ProgressLines(),
              (std::vector<std::string>{"progress: 12%", "progress: 16%", "progress: 17%"}));
}

TEST_F(LinePresenterTest, EachShowingOfADialogTakesTheNextAnswer) {
    // One answer names a side, the other a caption: "right" presses Retry, "Quit" presses the left
    // button.
    auto p = Make({"right", "Quit"});
    scene.ShowDialog("Could not get the version information.", "Quit", "Retry");
    // Added after the scene's counting listener and so called after it: the press is counted, then
    // the dialog closes.
    scene.rightButton->onClick.AddListener(
        Platform::UI::UIAction::From([this] { scene.HideDialog(); }));
    p->Frame({});
    EXPECT_EQ(scene.rightPresses, 1);
    // This frame sees no dialog, so the same message shown again counts as a new showing and takes
    // the second answer.
    p->Frame({});  // hidden: nothing to answer
    scene.ShowDialog("Could not get the version information.", "Quit", "Retry");
    p->Frame({});
    EXPECT_EQ(scene.leftPresses, 1);
    auto lines = Lines();
    // Skips the version label's line, which the first frame writes ahead of the dialog.
    std::vector<std::string> dialogLines(lines.begin() + 1, lines.end());
    EXPECT_EQ(
        dialogLines,
        (std::vector<std::string>{
            "dialog: Could not get the version information. [Quit] [Retry]", "answer: Retry",
            "dialog: Could not get the version information. [Quit] [Retry]", "answer: Quit"}));
    EXPECT_FALSE(p->Stop());
}

TEST_F(LinePresenterTest, ADialogWithoutAFittingAnswerStopsWithStatusFour) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        std::string left, right;
        std::string message;
    };
    // In the second case "left" names a side whose empty caption hides its button; in the third
    // "Retry" is a caption that no visible button has.
    const Case cases[] = {
        {"no answer left", {}, "Quit", "Retry", "no answer left"},
        {"hidden side", {"left"}, "", "Update", "fits no button"},
        {"unknown caption", {"Retry"}, "Quit", "", "fits no button"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        out.str("");
        // The cases share one scene, so the counts start again from zero, while a fresh presenter
        // gets its own answers.
        scene.leftPresses = scene.rightPresses = 0;
        auto p = Make(c.answers);
        scene.ShowDialog("Something failed.", c.left, c.right);
        p->Frame({});
        // An assertion that ends the test, because the next lines dereference what Stop returns.
        ASSERT_TRUE(p->Stop());
        EXPECT_EQ(p->Stop()->status, 4);
        EXPECT_NE(p->Stop()->message.find(c.message), std::string::npos) << p->Stop()->message;
        // The sum shows that neither button was pressed as a fallback when the answer did not fit.
        EXPECT_EQ(scene.leftPresses + scene.rightPresses, 0);
        p->End(4, p->Stop()->message);
        EXPECT_NE(err.str().find("launcher: "), std::string::npos);
    }
}

}  // namespace
