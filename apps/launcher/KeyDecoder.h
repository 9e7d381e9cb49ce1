// Turns the bytes a terminal sends in raw mode into the launcher's input: arrow keys, 1 and
// 2, Tab, Enter, q, Ctrl-C, and mouse presses reported in the xterm SGR form
// (ESC [ < button ; column ; row M). A sequence split across reads is kept until its rest
// arrives; unknown sequences and keys are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Launcher {

struct InputEvent {
    enum class Kind { Left, Right, Next, Choose, Press, Quit, Interrupt, Click };
    Kind kind;
    int number = 0;  // Choose: 1 or 2
    int column = 0;  // Click: 1-based terminal column and row of a left-button press
    int row = 0;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class KeyDecoder {
public:
    // Decodes `bytes` after what is still held from earlier calls.
    std::vector<InputEvent> Feed(std::string_view bytes);
    // Drops a held incomplete sequence (a lone Escape key once no more bytes follow).
    void Flush() { m_Held.clear(); }

private:
    std::string m_Held;
};

}  // namespace Launcher
