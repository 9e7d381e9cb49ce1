// Routes the engine's log to the presenter: while it lives, the standard-error sink is off
// and every line logged (on any thread) is kept until the main thread takes it, so log lines
// never cut into the terminal drawing.
//
// With a file, every line is also appended there as
//   2026-01-31T12:00:00.123Z info <text>      (or "error"; the time in UTC)
// after a start line that opens each run. A line's control characters are written escaped
// (\n, \r, \t, \xHH) and a very long line is cut with a note of what was left out, so a line
// in the file is always one line. Once the file has reached its limit it is moved to
// "<file>.1" (replacing the one before) and a new file begun: the log never takes more than
// about twice the limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/platform/engine/Log.h"

namespace Launcher {

struct LogLine {
    Platform::Engine::LogLevel level;
    std::string text;
};

class LogRelay {
public:
    struct FileSettings {
        std::filesystem::path path;  // empty: no file
        std::uint64_t limit = 1 << 20;
        std::string startLine;  // the text of the run's first line in the file
    };
    // The longest text a line in the file keeps.
    static constexpr std::size_t kFileLineLimit = 4096;

    LogRelay();
    // A file that cannot be opened is skipped.
    explicit LogRelay(FileSettings file);
    // Removes the sink and turns the standard-error sink back on. A worker that was already
    // writing a line still finds the relay's store, which its sink shares.
    ~LogRelay();
    LogRelay(const LogRelay&) = delete;
    LogRelay& operator=(const LogRelay&) = delete;

    // The lines logged since the last call, in the order they were logged. Any thread.
    std::vector<LogLine> Take();

    // `text` as one line of at most about kFileLineLimit bytes: control characters written
    // as \n, \r, \t or \xHH, and what is past the limit left out with a note of its size.
    static std::string Escaped(const std::string& text);
    // The file's form of a line: "<UTC time> <level> <escaped, cut text>" without the line
    // end. `unixMillis`: the time in milliseconds since 1970.
    static std::string FileLine(Platform::Engine::LogLevel level, const std::string& text,
                                std::int64_t unixMillis);

private:
    struct Store;
    std::shared_ptr<Store> m_Store;
    int m_Sink = -1;
};

}  // namespace Launcher
