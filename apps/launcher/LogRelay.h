// Routes the engine's log to the presenter: while it lives, the standard-error sink is off
// and every line logged (on any thread) is kept until the main thread takes it, so log lines
// never cut into the terminal drawing. With a file, every line is also appended there.
#pragma once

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
    // `file`: empty for none; a file that cannot be opened is skipped.
    explicit LogRelay(const std::filesystem::path& file = {});
    // Removes the sink and turns the standard-error sink back on. A worker that was already
    // writing a line still finds the relay's store, which its sink shares.
    ~LogRelay();
    LogRelay(const LogRelay&) = delete;
    LogRelay& operator=(const LogRelay&) = delete;

    // The lines logged since the last call, in the order they were logged. Any thread.
    std::vector<LogLine> Take();

private:
    struct Store;
    std::shared_ptr<Store> m_Store;
    int m_Sink = -1;
};

}  // namespace Launcher
