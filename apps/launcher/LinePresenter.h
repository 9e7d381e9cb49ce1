// The presenter without a terminal: plain lines for logs and CI. The log's lines go to the
// error stream, one line each (escaped and cut as in the log file), the rest (what the
// interface shows and the answers given) to the output.
//
//   log: <text>              an info log line (not with quiet)          (error stream)
//   error: <text>            an error log line                          (error stream)
//   label: <text>            a label outside the dialog that appeared or changed (the version)
//   progress: <n>%           the progress bar, at most one line per 10 % step or per second;
//                            a last value held back is written when the bar goes away
//   dialog: <message> [<left>] [<right>]   a dialog that showed (hidden buttons left out)
//   answer: <caption>        the scripted answer pressed for it
//
// Each showing of a dialog takes the next scripted answer: "left" or "right" presses that
// side's button, any other text the visible button with that caption. When no answer is left
// or it fits no visible button, the presenter asks to stop with status 4.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Presenter.h"
#include "ScreenState.h"

namespace Launcher {

class LinePresenter : public Presenter {
public:
    struct Settings {
        bool Quiet = false;
        std::vector<std::string> Answers;
    };
    using Clock = std::function<double()>;  // seconds, monotonic

    // Writes to `out` (the interface's lines) and `err` (log lines and the end message). `clock` defaults to a steady clock.
    LinePresenter(std::ostream& out, std::ostream& err, Settings settings, Clock clock = {});

    void Frame(const std::vector<LogLine>& lines) override;
    std::optional<StopRequest> Stop() const override { return m_Stop; }
    void End(int status, const std::string& message) override;

    // The visible button an answer names; none when it fits no visible button.
    static std::optional<DialogButton> Match(const DialogState& dialog, const std::string& answer);
    // "<message> [<left>] [<right>]" with the message on one line.
    static std::string DialogLine(const DialogState& dialog);

private:
    void ShowProgress(const std::vector<float>& progress);
    void Answer(const DialogState& dialog);
    void WriteProgress(int percent);

    std::ostream& m_Out;
    std::ostream& m_Err;
    Settings m_Settings;
    std::deque<std::string> m_Answers;
    Clock m_Clock;
    std::vector<std::string> m_Labels;
    std::optional<int> m_ShownPercent;  // last progress written
    std::optional<int> m_SeenPercent;   // last progress seen
    double m_ShownAt = 0;
    std::optional<StopRequest> m_Stop;
};

}  // namespace Launcher
