/*
 * Presents the launcher as lines of text and answers its dialogs from a scripted list. Each Frame
 * writes the log lines to the error stream, then reads the screen and writes what changed in
 * labels and progress to the output stream. A dialog takes the next answer from the queue; when
 * none is left or it cannot be used, m_Stop is set, and later frames pass on log lines only.
 */
#include "LinePresenter.h"

#include <chrono>
#include <cmath>

namespace Launcher {
namespace {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The small addition absorbs float rounding before the floor: a product of 28.99995 counts as 29,
// while 28.9 stays 28.
int Percent(float fill) {
    return static_cast<int>(std::floor(fill * 100.0f + 0.0001f));
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

// m_Answers is built from m_Settings, so m_Settings must be declared before it in the class. An
// empty clock falls back to SteadySeconds.
LinePresenter::LinePresenter(std::ostream& out, std::ostream& err, Settings settings, Clock clock)
    : m_Out(out),
      m_Err(err),
      m_Settings(std::move(settings)),
      m_Answers(m_Settings.Answers.begin(), m_Settings.Answers.end()),
      m_Clock(clock ? std::move(clock) : Clock(&SteadySeconds)) {}

void LinePresenter::Frame(const std::vector<LogLine>& lines) {
    for (const auto& l : lines) {
        if (l.level == Platform::Engine::LogLevel::Error)
            m_Err << "error: " << LogRelay::Escaped(l.text) << '\n';
        else if (!m_Settings.Quiet)
            m_Err << "log: " << LogRelay::Escaped(l.text) << '\n';
    }
    if (!lines.empty()) m_Err.flush();
    if (m_Stop) {
        m_Out.flush();
        return;
    }
    ScreenState s = ScreenState::Read();
    // Labels are compared by position. Going from A, B to X, A, B prints all three, while dropping
    // B from the end prints nothing.
    for (std::size_t i = 0; i < s.labels.size(); ++i)
        if (i >= m_Labels.size() || m_Labels[i] != s.labels[i])
            m_Out << "label: " << OneLine(s.labels[i]) << '\n';
    m_Labels = s.labels;
    ShowProgress(s.progress);
    // Runs for every frame that shows a dialog, so one still open on the next frame uses up
    // another answer.
    if (s.dialog) Answer(*s.dialog);
    m_Out.flush();
}

void LinePresenter::ShowProgress(const std::vector<float>& progress) {
    if (progress.empty()) {
        // The bar went away: its last value, if it was held back, is still worth a line.
        if (m_SeenPercent && m_SeenPercent != m_ShownPercent) WriteProgress(*m_SeenPercent);
        m_SeenPercent.reset();
        m_ShownPercent.reset();
        return;
    }
    int p = Percent(progress.front());
    if (!m_SeenPercent) {
        // Where the bar starts is no news.
        m_SeenPercent = m_ShownPercent = p;
        m_ShownAt = m_Clock();
        return;
    }
    m_SeenPercent = p;
    if (p == *m_ShownPercent) return;
    // A new value is written at once when it enters another ten, otherwise only a second or more
    // after the last line. With 12 shown, 19 is held back within that second but 20 is written.
    if (p / 10 != *m_ShownPercent / 10 || m_Clock() - m_ShownAt >= 1.0) WriteProgress(p);
}

void LinePresenter::WriteProgress(int percent) {
    m_Out << "progress: " << percent << "%\n";
    m_ShownPercent = percent;
    m_ShownAt = m_Clock();
}

void LinePresenter::Answer(const DialogState& dialog) {
    m_Out << "dialog: " << DialogLine(dialog) << '\n';
    if (m_Answers.empty()) {
        m_Stop = StopRequest{4, "no answer left for the dialog \"" + OneLine(dialog.message) +
                                    "\" (give one with --answer)"};
        return;
    }
    std::string answer = m_Answers.front();
    m_Answers.pop_front();
    auto button = Match(dialog, answer);
    if (!button) {
        m_Stop = StopRequest{4, "the answer \"" + answer + "\" fits no button of the dialog \"" +
                                    OneLine(dialog.message) + "\""};
        return;
    }
    m_Out << "answer: " << button->caption << '\n';
    // Flushed before the press, so the answer is already visible when its effects begin.
    m_Out.flush();
    if (!PressDialogButton(*button))
        m_Stop = StopRequest{4, "the button \"" + button->caption + "\" could not be pressed"};
}

// The words left and right select by side and are never compared with captions. Other answers must
// equal a caption exactly, and the first match wins.
std::optional<DialogButton> LinePresenter::Match(const DialogState& dialog,
                                                 const std::string& answer) {
    if (answer == "left" || answer == "right") {
        auto side = answer == "left" ? DialogButton::Side::Left : DialogButton::Side::Right;
        if (const DialogButton* b = dialog.Find(side)) return *b;
        return std::nullopt;
    }
    for (const auto& b : dialog.buttons)
        if (b.caption == answer) return b;
    return std::nullopt;
}

std::string LinePresenter::DialogLine(const DialogState& dialog) {
    std::string line = OneLine(dialog.message);
    for (const auto& b : dialog.buttons) line += " [" + b.caption + "]";
    return line;
}

// A percentage still held back is written first, so the output ends with the last value seen.
void LinePresenter::End(int, const std::string& message) {
    if (m_SeenPercent && m_SeenPercent != m_ShownPercent) WriteProgress(*m_SeenPercent);
    m_Out.flush();
    if (!message.empty()) m_Err << "launcher: " << message << '\n';
    m_Err.flush();
}

}  // namespace Launcher
