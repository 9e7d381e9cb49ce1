// The terminal while the launcher draws on it: raw input (no echo, no line buffering, keys
// read without waiting), the alternate screen with the cursor hidden, and xterm mouse
// reporting in SGR form (modes 1000 and 1006). Everything is put back when the session ends,
// and by the emergency action of a second stop signal. One session at a time.
#pragma once

#include <string>
#include <string_view>

#include "Terminal.h"

namespace Launcher {

class TerminalSession : public Terminal {
public:
    // Whether standard input and standard output are both terminals and TERM names one
    // that can draw (set, and not "dumb").
    static bool Available();

    // Takes over the terminal; throws std::runtime_error when it cannot.
    TerminalSession();
    ~TerminalSession() override;  // Restore()
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    void Restore() override;
    std::string Read() override;
    // Writes to standard output.
    void Write(std::string_view bytes) override;
    Size GetSize() const override;

private:
    bool m_Active = false;
};

}  // namespace Launcher
