/*
 * Draws the interface and recent log as text rows in a terminal and turns keys and clicks into
 * button presses. Each Frame takes in the log lines, reads the screen state, handles the input
 * against it, and redraws only if something changed. Draw is computed from its arguments alone;
 * Redraw sends the result out and keeps it, because a later click is looked up in the buttons last
 * drawn. End gives the terminal back and prints the kept log, after which Frame does nothing.
 */
#include "TerminalPresenter.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>

#include "ExitStatus.h"
#include "internal/StopSignals.h"
#include "internal/TextWidth.h"

namespace Launcher {
namespace {

using internal::FitWidth;
using internal::TextWidth;
using internal::WrapText;
using Side = DialogButton::Side;

constexpr std::size_t kLogKept = 500;
constexpr int kBoxMaxWidth = 64;
constexpr int kBarMaxWidth = 60;
constexpr char kButtonGap[] = "    ";

std::string Spaces(int n) {
    return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
}
std::string Dashes(int n) {
    return std::string(static_cast<std::size_t>(std::max(n, 0)), '-');
}

// Counts display columns, not bytes, so the box's right edge lines up for text outside ASCII too.
std::string Pad(const std::string& s, int width) {
    return s + Spaces(width - TextWidth(s));
}

// Each element must stay on one row: a line break inside it would shift everything below from the
// rows recorded for the buttons.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

std::string LogText(const LogLine& l) {
    // No control character of a logged text reaches the terminal.
    return (l.level == Platform::Engine::LogLevel::Error ? "error: " : "") +
           LogRelay::Escaped(OneLine(l.text));
}

// Right wins when both are visible; the result is empty for a dialog with no buttons.
std::optional<Side> DefaultChoice(const DialogState& d) {
    if (d.Find(Side::Right)) return Side::Right;
    if (d.Find(Side::Left)) return Side::Left;
    return std::nullopt;
}

}  // namespace

// Takes 0-based cells. The right edge is exclusive, so the gap between two buttons hits neither.
const TerminalPresenter::ButtonBox* TerminalPresenter::Drawing::ButtonAt(int column,
                                                                         int row) const {
    for (const auto& b : buttons)
        if (b.row == row && column >= b.column && column < b.column + b.width) return &b;
    return nullptr;
}

std::string TerminalPresenter::ProgressBar(float fill, int width) {
    width = std::max(width, 8);
    // NaN is handled first because clamp would pass it on, and converting it to int is undefined.
    float f = std::isnan(fill) ? 0.0f : std::clamp(fill, 0.0f, 1.0f);
    // The small addend keeps a product that rounding left just under a whole number from losing a
    // step. The percentage is rounded down, so 100% does not show early.
    int percent = static_cast<int>(std::floor(f * 100.0f + 0.0001f));
    std::string suffix = std::to_string(percent) + "%";
    suffix = Spaces(5 - static_cast<int>(suffix.size())) + suffix;  // " 45%", "100%"
    // The suffix takes 5 columns and the brackets 2. At width 60 and fill 0.45 that leaves 53
    // cells, of which 23 are filled (23.85 rounded down); at the smallest width, 8, one cell is
    // left.
    int cells = width - 2 - static_cast<int>(suffix.size());
    int filled =
        std::clamp(static_cast<int>(std::floor(f * static_cast<float>(cells) + 0.0001f)), 0, cells);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(cells - filled), '.') + "]" + suffix;
}

TerminalPresenter::Drawing TerminalPresenter::Draw(const ScreenState& state,
                                                   const std::deque<LogLine>& log,
                                                   Terminal::Size size,
                                                   std::optional<Side> chosen) {
    Drawing d;
    // Narrower terminals are treated as 20 columns, which keeps the box's inner width at 14 or
    // more. Lines are fitted to one column less than the width.
    const int width = std::max(size.columns, 20);
    const int rows = std::max(size.rows, 1);
    auto add = [&](const std::string& line) { d.lines.push_back(FitWidth(line, width - 1)); };

    for (const auto& label : state.labels) add(" " + OneLine(label));
    for (float fill : state.progress) {
        add("");
        add(" " + ProgressBar(fill, std::min(width - 2, kBarMaxWidth)));
    }
    if (state.labels.empty() && state.progress.empty() && !state.dialog)
        add(" The game is running.");

    if (state.dialog) {
        const DialogState& dialog = *state.dialog;
        const int box = std::min(width - 2, kBoxMaxWidth);  // from column 1 to box
        const int inner = box - 4;                          // between "| " and " |"
        add("");
        add(" +" + Dashes(box - 2) + "+");
        for (const auto& line : WrapText(dialog.message, inner))
            add(" | " + Pad(line, inner) + " |");
        add(" |" + Spaces(box - 2) + "|");

        // The captions are built before the row because centring needs their total width. Both
        // decorations add four columns, so moving the choice does not shift any button.
        std::vector<std::string> captions;
        int total = 0;
        for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
            bool isChosen = chosen && dialog.buttons[i].side == *chosen;
            std::string text = std::to_string(i + 1) + " " + OneLine(dialog.buttons[i].caption);
            captions.push_back(isChosen ? "> " + text + " <" : "[ " + text + " ]");
            total += TextWidth(captions.back()) + (i > 0 ? TextWidth(kButtonGap) : 0);
        }
        // Example with 80 columns: inner is 60, "[ 1 Quit ]" takes 10, the gap 4 and "> 2 Retry <"
        // 11, together 25. So lead is 17, the buttons start at columns 20 and 34, and 18 spaces
        // fill the row up to the border.
        int lead = std::max((inner - total) / 2, 0);
        std::string row = " | " + Spaces(lead);
        int column = 3 + lead;
        for (std::size_t i = 0; i < captions.size(); ++i) {
            if (i > 0) {
                row += kButtonGap;
                column += TextWidth(kButtonGap);
            }
            ButtonBox b;
            b.button = dialog.buttons[i];
            b.row = static_cast<int>(d.lines.size());
            b.column = column;
            b.width = TextWidth(captions[i]);
            // Bytes and columns are kept apart: Redraw inserts escape codes by byte, clicks are
            // matched by column, and the two differ once a caption has multi-byte characters.
            b.byteStart = row.size();
            b.byteLength = captions[i].size();
            b.chosen = chosen && b.button.side == *chosen;
            row += captions[i];
            column += b.width;
            // A row wider than the terminal keeps only the buttons that fit.
            if (column <= width - 1) d.buttons.push_back(std::move(b));
        }
        add(row + Spaces(inner - (column - 3)) + " |");
        add(" +" + Dashes(box - 2) + "+");
        add("   <- -> or 1 2: choose   Enter: press   q: quit   (or click a button)");
    } else {
        add("");
        add("   q: quit");
    }

    // The log below the drawing, newest last, in the rows that are left.
    int logRows = rows - static_cast<int>(d.lines.size()) - 2;
    // Two rows were set aside for the blank line and the heading. With 24 rows and 10 already
    // used, the last 12 log lines are shown.
    if (logRows > 0 && !log.empty()) {
        add("");
        add(" -- log " + Dashes(width - 10));
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(logRows), log.size());
        for (std::size_t i = log.size() - n; i < log.size(); ++i) add(" " + LogText(log[i]));
    }
    // On a short terminal the bottom is cut off, and buttons on the lost rows are removed with it
    // so that no click can match them.
    if (d.lines.size() > static_cast<std::size_t>(rows)) {
        d.lines.resize(static_cast<std::size_t>(rows));
        std::erase_if(d.buttons, [&](const ButtonBox& b) { return b.row >= rows; });
    }
    return d;
}

TerminalPresenter::TerminalPresenter(Terminal& terminal, Settings settings)
    : m_Terminal(terminal), m_Settings(settings) {}

void TerminalPresenter::Frame(const std::vector<LogLine>& lines) {
    if (m_Ended) return;
    for (const auto& l : lines) {
        if (m_Settings.Quiet && l.level != Platform::Engine::LogLevel::Error) continue;
        m_Log.push_back(l);
        // The oldest line goes once the limit is passed, so memory stays bounded and End prints at
        // most that many.
        if (m_Log.size() > kLogKept) m_Log.pop_front();
        m_Dirty = true;
    }

    // A changed dialog goes back to the default choice; an unchanged one keeps what the player
    // chose. It must run before the input is handled, since pressing relies on m_Chosen fitting
    // the current dialog.
    auto sync = [this](const ScreenState& s) {
        if (s.dialog == m_Dialog) return;
        m_Dialog = s.dialog;
        m_Chosen = m_Dialog ? DefaultChoice(*m_Dialog) : std::nullopt;
        m_Dirty = true;
    };
    if (internal::StopSignals::TakeResized()) m_Dirty = true;
    ScreenState state = ScreenState::Read();
    sync(state);
    for (const auto& e : m_Keys.Feed(m_Terminal.Read())) {
        // A press can close or replace the dialog, so the state is read again before the next key
        // of the same batch; otherwise that key would act on the old dialog.
        if (Handle(e, state)) {
            state = ScreenState::Read();
            sync(state);
        }
        // Input after a quit or interrupt is dropped, so it cannot press anything more.
        if (m_Stop) break;
    }
    if (!m_Shown || *m_Shown != state) m_Dirty = true;
    if (m_Dirty) Redraw(state);
}

// Returns true only when a button was really pressed, which tells Frame to read the screen again.
// Keys that merely move the choice mark the drawing dirty and return false.
bool TerminalPresenter::Handle(const InputEvent& e, const ScreenState& state) {
    using Kind = InputEvent::Kind;
    const DialogState* dialog = state.dialog ? &*state.dialog : nullptr;
    auto choose = [&](Side side) {
        // Hidden sides are ignored, so with one visible button the left, right and next keys
        // cannot move the choice away from it.
        if (!dialog || !dialog->Find(side) || m_Chosen == side) return;
        m_Chosen = side;
        m_Dirty = true;
    };
    auto press = [&](Side side) {
        const DialogButton* b = dialog ? dialog->Find(side) : nullptr;
        return b && PressDialogButton(*b);
    };
    switch (e.kind) {
        case Kind::Left:
            choose(Side::Left);
            return false;
        case Kind::Right:
            choose(Side::Right);
            return false;
        case Kind::Next:
            if (m_Chosen) choose(*m_Chosen == Side::Left ? Side::Right : Side::Left);
            return false;
        case Kind::Choose:
            // The number is the one drawn before the caption: the button's place in the list,
            // counted from 1, not its side.
            if (dialog && e.number >= 1 && e.number <= static_cast<int>(dialog->buttons.size()))
                choose(dialog->buttons[static_cast<std::size_t>(e.number - 1)].side);
            return false;
        case Kind::Press:
            return m_Chosen && press(*m_Chosen);
        case Kind::Click: {
            // The event's position counts from 1, the drawing's from 0. The drawing may be older
            // than the state just read, so the button must still exist with the same caption
            // before it is pressed.
            const ButtonBox* box = m_Drawing.ButtonAt(e.column - 1, e.row - 1);
            if (!box || !dialog) return false;
            const DialogButton* b = dialog->Find(box->button.side);
            if (!b || b->caption != box->button.caption) return false;  // not what is shown
            m_Chosen = box->button.side;
            return press(box->button.side);
        }
        case Kind::Quit:
            m_Stop = StopRequest{0, "quit by the player"};
            return false;
        case Kind::Interrupt:
            // Follows the 128+N rule of the usage text, where N is the signal number.
            m_Stop = StopRequest{ExitStatus::SignalBase + SIGINT, "interrupted"};
            return false;
    }
    return false;
}

void TerminalPresenter::Redraw(const ScreenState& state) {
    Terminal::Size size = m_Terminal.GetSize();
    m_Drawing = Draw(state, m_Log, size, m_Chosen);
    // Moves the cursor home and writes over the old picture instead of clearing the screen first,
    // which would flicker.
    std::string out = "\x1b[H";
    for (int r = 0; r < size.rows; ++r) {
        if (static_cast<std::size_t>(r) < m_Drawing.lines.size()) {
            std::string line = m_Drawing.lines[static_cast<std::size_t>(r)];
            for (const auto& b : m_Drawing.buttons) {
                // Skipped when fitting the line to the width has cut into the caption, as the
                // recorded bytes would then run past its end.
                if (b.row != r || !b.chosen || b.byteStart + b.byteLength > line.size()) continue;
                // The end code goes in first; inserting at the start first would move the end
                // position.
                line.insert(b.byteStart + b.byteLength, "\x1b[0m");
                line.insert(b.byteStart, "\x1b[7m");
            }
            out += line;
        }
        // Erases what an earlier, longer line left to the right, and empties the rows below the
        // drawing.
        out += "\x1b[K";
        // No line break after the last row, because it would scroll the screen.
        if (r + 1 < size.rows) out += "\r\n";
    }
    m_Terminal.Write(out);
    m_Shown = state;
    m_Dirty = false;
}

void TerminalPresenter::End(int, const std::string& message) {
    if (m_Ended) return;
    m_Ended = true;
    // The terminal is restored before the log is written, so that the lines land on the normal
    // screen and stay there after the program ends.
    m_Terminal.Restore();
    std::string transcript;
    for (const auto& l : m_Log) transcript += LogText(l) + "\n";
    m_Terminal.Write(transcript);
    if (!message.empty()) std::cerr << "launcher: " << message << std::endl;
}

}  // namespace Launcher
