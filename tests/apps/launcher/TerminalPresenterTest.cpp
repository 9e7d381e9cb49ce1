// The terminal presenter against a hand-made interface and a scripted terminal: what it
// draws (labels, bar, dialog, log below), that it redraws only on change, and that keys and
// mouse presses press the drawn buttons.
#include <gtest/gtest.h>

#include <deque>

#include "HandMadeScene.h"
#include "TerminalPresenter.h"
#include "internal/TextWidth.h"

using Launcher::DialogButton;
using Launcher::LogLine;
using Launcher::ScreenState;
using Launcher::Terminal;
using Launcher::TerminalPresenter;
using Platform::Engine::LogLevel;

namespace {

// Plays both ends of a terminal session in memory: a test sets `input`, runs Frame, then looks at
// `writes`, at the scene's press counters or at the presenter's Chosen and Stop. The static Draw
// and ProgressBar are checked directly, without a presenter. ScreenState::Read takes no argument
// and reads the interface as it is at that moment, so the scene has to be changed before the call
// that should show the change.
class ScriptedTerminal : public Terminal {
public:
    std::string input;  // handed out at the next Read
    std::vector<std::string> writes;
    Size size{80, 30};
    bool restored = false;

    // The exchange empties `input`, so scripted keys are delivered once and later frames read an
    // empty string until a test sets more.
    std::string Read() override { return std::exchange(input, {}); }
    // Keeps each call as its own entry; the tests use the number of entries as the number of
    // redraws.
    void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
    Size GetSize() const override { return size; }
    void Restore() override { restored = true; }
};

// Members are built in declaration order: the terminal has to exist before the presenter that is
// given it, and outlives it at the end.
class TerminalPresenterTest : public ::testing::Test {
protected:
    LauncherTests::HandMadeScene scene;
    ScriptedTerminal terminal;
    TerminalPresenter presenter{terminal, {}};

    // Draws the present scene with an empty log and without touching the presenter. The chosen
    // side has to be passed in, because the static Draw knows nothing of the presenter's choice.
    TerminalPresenter::Drawing DrawNow(std::optional<DialogButton::Side> chosen = {}) {
        return TerminalPresenter::Draw(ScreenState::Read(), {}, terminal.size, chosen);
    }
    // Ends each line with a newline, so a search for text plus "\n" also proves that the line
    // stops there.
    static std::string Joined(const TerminalPresenter::Drawing& d) {
        std::string s;
        for (const auto& l : d.lines) s += l + "\n";
        return s;
    }
};

TEST_F(TerminalPresenterTest, ProgressBarFillsWithItsPercentage) {
    // Width 22 is two brackets, 15 cells and five columns for the percentage. Cells round down:
    // 0.45 of 15 is 6.75, drawn as 6. A fill above 1 is held at 100%.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "[...............]   0%"},
        {0.45f, "[######.........]  45%"},
        {1.0f, "[###############] 100%"},
        {1.7f, "[###############] 100%"},
    };
    for (const auto& [fill, expected] : cases) {
        SCOPED_TRACE(fill);
        EXPECT_EQ(TerminalPresenter::ProgressBar(fill, 22), expected);
    }
}

TEST_F(TerminalPresenterTest, DrawsTheLabelTheBarAndTheDialogWithItsButtons) {
    scene.bar->SetFillAmount(0.5f);
    scene.ShowDialog("A file failed to download.", "Quit", "Retry");
    auto d = DrawNow(DialogButton::Side::Right);
    std::string text = Joined(d);
    EXPECT_NE(text.find(" V 1.1.0G\n"), std::string::npos) << text;
    EXPECT_NE(text.find("####...."), std::string::npos) << text;
    EXPECT_NE(text.find(" 50%"), std::string::npos) << text;
    EXPECT_NE(text.find("| A file failed to download."), std::string::npos) << text;
    // Stops the test here if the count is wrong, since the next lines index both buttons.
    ASSERT_EQ(d.buttons.size(), 2u);
    EXPECT_EQ(d.buttons[0].button.caption, "Quit");
    EXPECT_EQ(d.buttons[0].button.side, DialogButton::Side::Left);
    EXPECT_FALSE(d.buttons[0].chosen);
    EXPECT_TRUE(d.buttons[1].chosen);
    // The boxes name the columns where the captions are drawn.
    for (const auto& b : d.buttons) {
        // `row` indexes the drawn lines, while byteStart and byteLength count bytes. `column`
        // counts terminal columns, so it is compared with the display width of the text before the
        // button; the two units part as soon as a line holds wide characters.
        const std::string& line = d.lines[static_cast<std::size_t>(b.row)];
        std::string drawn = line.substr(b.byteStart, b.byteLength);
        EXPECT_NE(drawn.find(b.button.caption), std::string::npos) << drawn;
        EXPECT_EQ(Launcher::internal::TextWidth(line.substr(0, b.byteStart)), b.column);
    }
    // The chosen button is marked by the angle brackets, and the 2 in front of the caption is the
    // key that selects it.
    EXPECT_NE(d.lines[static_cast<std::size_t>(d.buttons[1].row)].find("> 2 Retry <"),
              std::string::npos);
}

TEST_F(TerminalPresenterTest, AHiddenButtonIsNotDrawnAndWideTextKeepsTheBoxAligned) {
    // Chinese text takes two columns a character and has no spaces to break at.
    scene.ShowDialog(
        "资源加载失败，请重新启动游戏。资源加载失败，请重新启动游戏。资源加载失败，请重新启动游戏"
        "。",
        "退出", "");
    // The message is 45 characters, or 90 columns, so it cannot fit on one line of a 40-column
    // terminal.
    terminal.size = {40, 30};
    auto d = DrawNow();
    ASSERT_EQ(d.buttons.size(), 1u);
    EXPECT_EQ(d.buttons[0].button.caption, "退出");
    int boxWidth = -1;
    int boxLines = 0;
    for (const auto& line : d.lines) {
        // rfind with position 0 is a starts-with test; lines that do not begin like a box side or
        // border are skipped.
        if (line.rfind(" |", 0) != 0 && line.rfind(" +", 0) != 0) continue;
        int w = Launcher::internal::TextWidth(line);
        // The first box line sets the width that the others must match.
        if (boxWidth < 0) boxWidth = w;
        EXPECT_EQ(w, boxWidth) << line;
        EXPECT_LT(w, 40) << line;
        ++boxLines;
    }
    EXPECT_GE(boxLines, 6);  // the message took more than one line
}

TEST_F(TerminalPresenterTest, LogLinesGoBelowTheDrawingInTheRowsLeft) {
    std::deque<LogLine> log;
    // Together with the error below this makes 41 log lines for a 12-row terminal, so older ones
    // must give way to the newest at the bottom.
    for (int i = 0; i < 40; ++i) log.push_back({LogLevel::Info, "line " + std::to_string(i)});
    log.push_back({LogLevel::Error, "it broke"});
    terminal.size = {80, 12};
    auto d = TerminalPresenter::Draw(ScreenState::Read(), log, terminal.size, {});
    ASSERT_EQ(d.lines.size(), 12u);
    EXPECT_EQ(d.lines[0], " V 1.1.0G");
    EXPECT_EQ(d.lines.back(), " error: it broke");
    EXPECT_NE(Joined(d).find("-- log"), std::string::npos);
    EXPECT_EQ(Joined(d).find("line 0\n"), std::string::npos);  // the oldest scrolled away
}

TEST_F(TerminalPresenterTest, RedrawsOnlyWhenWhatIsShownChanges) {
    presenter.Frame({});
    ASSERT_EQ(terminal.writes.size(), 1u);
    presenter.Frame({});
    presenter.Frame({});
    EXPECT_EQ(terminal.writes.size(), 1u);
    // A changed fill alters the drawing and so causes one more write; a new log line does the same
    // below.
    scene.bar->SetFillAmount(0.3f);
    presenter.Frame({});
    EXPECT_EQ(terminal.writes.size(), 2u);
    presenter.Frame({{LogLevel::Info, "hello"}});
    ASSERT_EQ(terminal.writes.size(), 3u);
    EXPECT_NE(terminal.writes.back().find("hello"), std::string::npos);
    // Nothing in the drawing reaches past the terminal's rows (no scrolling).
    std::string last = terminal.writes.back();
    // 30 rows need 29 line breaks; one more after the last row would scroll the screen.
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), terminal.size.rows - 1);
}

TEST_F(TerminalPresenterTest, KeysChooseAndPressTheButtons) {
    scene.ShowDialog("Could not get the version information.", "Quit", "Retry");
    presenter.Frame({});
    EXPECT_EQ(presenter.Chosen(), DialogButton::Side::Right);  // a new dialog starts on retry

    // The order matters: starting from Right, each key flips the choice, and the loop expects
    // exactly one new write per key. Two neighbouring entries with the same side would leave the
    // drawing unchanged and break that count.
    const std::pair<const char*, DialogButton::Side> moves[] = {
        {"\x1b[D", DialogButton::Side::Left},   // left arrow
        {"\x1b[C", DialogButton::Side::Right},  // right arrow
        {"1", DialogButton::Side::Left},       {"2", DialogButton::Side::Right},
        {"\t", DialogButton::Side::Left},
    };
    for (const auto& [keys, side] : moves) {
        SCOPED_TRACE(keys);
        std::size_t writes = terminal.writes.size();
        terminal.input = keys;
        presenter.Frame({});
        EXPECT_EQ(presenter.Chosen(), side);
        EXPECT_EQ(terminal.writes.size(), writes + 1);  // the choice is redrawn
    }
    EXPECT_EQ(scene.leftPresses + scene.rightPresses, 0);
    // Enter presses the button that is chosen, which is Left after the closing tab above.
    terminal.input = "\r";
    presenter.Frame({});
    EXPECT_EQ(scene.leftPresses, 1);
    EXPECT_EQ(scene.rightPresses, 0);
    // Pressing the dialog's Quit button reaches the scene only; it does not make the presenter ask
    // to stop.
    EXPECT_FALSE(presenter.Stop());
}

TEST_F(TerminalPresenterTest, AMouseClickOnADrawnButtonPressesIt) {
    scene.ShowDialog("A file failed to download.", "Quit", "Retry");
    presenter.Frame({});
    // Repeats the drawing with the same scene, size, empty log and choice as the frame just shown,
    // to learn where the buttons are.
    auto d = DrawNow(presenter.Chosen());
    ASSERT_EQ(d.buttons.size(), 2u);
    const auto& left = d.buttons[0];
    // A click beside the buttons does nothing; one on the left caption presses it.
    terminal.input = "\x1b[<0;1;1M";
    presenter.Frame({});
    EXPECT_EQ(scene.leftPresses, 0);
    // The mouse report is button, column, row, counted from 1, while the drawing counts from 0. So
    // row + 1 is the same row, and column + 2 is the button's second column.
    terminal.input =
        "\x1b[<0;" + std::to_string(left.column + 2) + ";" + std::to_string(left.row + 1) + "M";
    presenter.Frame({});
    EXPECT_EQ(scene.leftPresses, 1);
    EXPECT_EQ(scene.rightPresses, 0);
}

TEST_F(TerminalPresenterTest, QuitAndInterruptAskToStop) {
    terminal.input = "q";
    presenter.Frame({});
    // Stop has to hold a value before its status is read in the next line.
    ASSERT_TRUE(presenter.Stop());
    EXPECT_EQ(presenter.Stop()->status, 0);

    // A new presenter is needed because the first has already asked to stop. Byte 3 is what Ctrl-C
    // sends, and 130 is the usual shell status for an interrupt, 128 + 2.
    TerminalPresenter other(terminal, {});
    terminal.input = "\x03";
    other.Frame({});
    ASSERT_TRUE(other.Stop());
    EXPECT_EQ(other.Stop()->status, 130);
}

TEST_F(TerminalPresenterTest, EndGivesTheTerminalBackThenWritesTheLog) {
    presenter.Frame({{LogLevel::Info, "started"}, {LogLevel::Error, "failed"}});
    presenter.End(0, "");
    EXPECT_TRUE(terminal.restored);
    // After the end the log is written as plain lines: information without a prefix, errors with
    // "error: ".
    EXPECT_EQ(terminal.writes.back(), "started\nerror: failed\n");
    std::size_t writes = terminal.writes.size();
    presenter.Frame({});  // nothing is drawn after the end
    EXPECT_EQ(terminal.writes.size(), writes);
}

}  // namespace
