// The terminal as the terminal presenter uses it: read what the player typed, write the
// drawing, know its size, give it back. TerminalSession is the real one; tests use their own.
#pragma once

#include <string>
#include <string_view>

namespace Launcher {

class Terminal {
public:
    struct Size {
        int columns = 80;
        int rows = 24;
    };

    virtual ~Terminal() = default;
    // The bytes the terminal has sent, without waiting; empty when none.
    virtual std::string Read() = 0;
    // Writes all of `bytes`.
    virtual void Write(std::string_view bytes) = 0;
    virtual Size GetSize() const = 0;
    // Gives the terminal back as it was (normal screen, cooked input); safe to call twice.
    virtual void Restore() = 0;
};

}  // namespace Launcher
