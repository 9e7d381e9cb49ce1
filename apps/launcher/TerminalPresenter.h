// The presenter in a terminal: draws the labels (the version), the progress bar
// ("[#########.........]  45%") and the confirm dialog with its message and buttons, with
// the latest log lines below the drawing; and turns the player's keys and mouse presses
// into button presses.
//
// Keys: left and right arrows (or Tab) and 1 / 2 choose a button, Enter presses the chosen
// one, q quits, Ctrl-C interrupts; a left-button mouse press on a drawn button presses it.
// A new dialog starts with its right button chosen (retry, update) when it shows one.
// The screen is redrawn only when what it shows changes (interface, log, choice, size).
// Main thread.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "KeyDecoder.h"
#include "Presenter.h"
#include "ScreenState.h"
#include "Terminal.h"

namespace Launcher {

class TerminalPresenter : public Presenter {
public:
    struct Settings {
        bool Quiet = false;  // no info log lines
    };

    // Where a button is drawn: its row (0-based line of the drawing), first column and
    // width in columns, and its bytes within that line.
    struct ButtonBox {
        DialogButton button;
        int row = 0;
        int column = 0;
        int width = 0;
        std::size_t byteStart = 0;
        std::size_t byteLength = 0;
        bool chosen = false;
    };

    struct Drawing {
        std::vector<std::string> lines;  // plain text, at most `rows` lines
        std::vector<ButtonBox> buttons;

        // The button drawn at that 0-based column and row; null when none.
        const ButtonBox* ButtonAt(int column, int row) const;
    };

    // Draws `state` with `log` (oldest first) below it into a terminal of `size`; `chosen`
    // is the side of the chosen dialog button.
    static Drawing Draw(const ScreenState& state, const std::deque<LogLine>& log,
                        Terminal::Size size, std::optional<DialogButton::Side> chosen);
    // "[####......]  40%" in `width` columns (at least 8).
    static std::string ProgressBar(float fill, int width);

    TerminalPresenter(Terminal& terminal, Settings settings);

    void Frame(const std::vector<LogLine>& lines) override;
    std::optional<StopRequest> Stop() const override { return m_Stop; }
    // Gives the terminal back, then writes the log lines kept (not with quiet: the errors)
    // and the message below what was on the screen before.
    void End(int status, const std::string& message) override;

    // The side chosen in the dialog now shown; none without a dialog.
    std::optional<DialogButton::Side> Chosen() const { return m_Chosen; }

private:
    // Applies one input event to the dialog `state` shows; true when a button was pressed.
    bool Handle(const InputEvent& event, const ScreenState& state);
    void Redraw(const ScreenState& state);

    Terminal& m_Terminal;
    Settings m_Settings;
    KeyDecoder m_Keys;
    std::deque<LogLine> m_Log;
    std::optional<ScreenState> m_Shown;
    std::optional<DialogState> m_Dialog;  // the dialog the choice belongs to
    std::optional<DialogButton::Side> m_Chosen;
    Drawing m_Drawing;
    bool m_Dirty = true;
    bool m_Ended = false;
    std::optional<StopRequest> m_Stop;
};

}  // namespace Launcher
