// The engine's log at info and error level. Lines go to every registered sink; the default
// sink writes to standard error and can be silenced (tests read lines through a LogCapture).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Platform::Engine {

enum class LogLevel { Info, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(const std::string& message);
    static void Error(const std::string& message);
    static void Write(LogLevel level, const std::string& message);

    // Adds a sink; returns its id for RemoveSink. Sinks run on the thread that logs.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Turns the standard-error sink on or off (on by default).
    static void SetConsole(bool on);
};

// Records every line logged while it lives; for tests.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    explicit LogCapture(bool silenceConsole = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    std::vector<std::string> Errors() const;
    std::vector<std::string> Infos() const;
    bool Contains(const std::string& text) const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::vector<Line> m_Lines;
    int m_Id;
    bool m_Silenced;
};

}  // namespace Platform::Engine
