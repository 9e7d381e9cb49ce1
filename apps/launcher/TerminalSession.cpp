/*
 * Puts the terminal into raw input on the alternate screen and later puts it back, either through
 * Restore or from inside the signal handler. The saved settings and the taken flag are globals
 * because the handler is given no object. Both ways end in EmergencyRestore, whose flag check
 * turns a repeated call into a no-op.
 */
#include "TerminalSession.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tarnwick/platform/engine/WriteAll.h"
#include "internal/StopSignals.h"

namespace Launcher {
namespace {

// Alternate screen, cursor hidden, mouse presses reported in SGR form.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h\x1b[H\x1b[2J";
constexpr char kLeave[] = "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

// Kept where the signal handler can reach it.
termios g_Saved;
volatile bool g_Taken = false;

void WriteAll(const char* p, std::size_t n) { Platform::Engine::WriteAll(STDOUT_FILENO, p, n); }

// Async-signal-safe: write and tcsetattr only.
void EmergencyRestore() {
    if (!g_Taken) return;
    WriteAll(kLeave, sizeof kLeave - 1);
    // TCSAFLUSH drops input not yet read, so leftover keys or mouse reports do not reach the
    // shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_Saved);
    g_Taken = false;
}

}  // namespace

bool TerminalSession::Available() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

TerminalSession::TerminalSession() {
    if (g_Taken) throw std::runtime_error("the terminal is already taken");
    if (tcgetattr(STDIN_FILENO, &g_Saved) != 0)
        throw std::runtime_error(std::string("cannot read the terminal's settings: ") +
                                 std::strerror(errno));
    termios raw = g_Saved;
    // With ICRNL off, Enter arrives as '\r'; with ISIG off below, Ctrl-C arrives as byte 3 instead
    // of raising SIGINT.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cflag |= CS8;
    // Reads return at once with what is there: the frame loop polls once per frame.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0)
        throw std::runtime_error(std::string("cannot set the terminal to raw mode: ") +
                                 std::strerror(errno));
    g_Taken = true;
    m_Active = true;
    // Registered before the first escape sequence goes out, so a second stop signal during that
    // write still restores the terminal.
    internal::StopSignals::SetEmergency(&EmergencyRestore);
    Write(kEnter);
}

TerminalSession::~TerminalSession() {
    Restore();
}

void TerminalSession::Restore() {
    if (!m_Active) return;
    m_Active = false;
    // Unregistered first, so the handler does not start the same restore in the middle of this
    // one.
    internal::StopSignals::SetEmergency(nullptr);
    EmergencyRestore();
}

std::string TerminalSession::Read() {
    std::string out;
    char buf[256];
    while (true) {
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return out;
}

void TerminalSession::Write(std::string_view bytes) {
    WriteAll(bytes.data(), bytes.size());
}

TerminalSession::Size TerminalSession::GetSize() const {
    winsize ws{};
    Size s;
    // A terminal can report 0 by 0; then, as on failure, the defaults of Size stand.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        s.columns = ws.ws_col;
        s.rows = ws.ws_row;
    }
    return s;
}

}  // namespace Launcher
