/*
 * Sends each line to standard error, unless silenced, and to the registered sinks, on the calling
 * thread. One mutex guards the shared state, but output happens after it is released. LogCapture
 * is itself a sink, with its own mutex because lines may arrive from several threads.
 */
#include "tarnwick/platform/engine/Log.h"

#include <atomic>
#include <cstdio>
#include <map>

namespace Platform::Engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    // The console writes only while this is 0; it is a count so that overlapping captures can each
    // hold it silent.
    int consoleOff = 0;
};
LogState& State() {
    // Allocated once and never deleted, so logging still works while static objects are being
    // destroyed at exit.
    static LogState* s = new LogState();
    return *s;
}
}  // namespace

void Log::Info(const std::string& message) { Write(LogLevel::Info, message); }
void Log::Error(const std::string& message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, const std::string& message) {
    LogState& s = State();
    std::vector<Sink> sinks;
    bool console;
    {
        std::lock_guard lock(s.mutex);
        // Copied under the lock and called after it, so a sink can log, add or remove sinks
        // without deadlocking on this mutex.
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
        console = s.consoleOff == 0;
    }
    if (console) {
        std::fprintf(stderr, "[%s] %s\n", level == LogLevel::Info ? "info" : "error",
                     message.c_str());
    }
    for (auto& sink : sinks) sink(level, message);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::SetConsole(bool on) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleOff = on ? 0 : 1;
}

namespace {
// With two silencing captures the count is 2; when one ends it drops to 1 and the console stays
// quiet until the other ends too.
void AdjustConsole(int delta) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleOff += delta;
}
}  // namespace

LogCapture::LogCapture(bool silenceConsole) : m_Silenced(silenceConsole) {
    m_Id = Log::AddSink([this](LogLevel level, const std::string& text) {
        std::lock_guard lock(m_Mutex);
        m_Lines.push_back({level, text});
    });
    if (m_Silenced) AdjustConsole(+1);
}

LogCapture::~LogCapture() {
    // The sink captures `this`, so it is unregistered before the members it writes to go away.
    Log::RemoveSink(m_Id);
    if (m_Silenced) AdjustConsole(-1);
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(m_Mutex);
    return m_Lines;
}

std::vector<std::string> LogCapture::Errors() const {
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> out;
    for (auto& l : m_Lines)
        if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::Infos() const {
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> out;
    for (auto& l : m_Lines)
        if (l.level == LogLevel::Info) out.push_back(l.text);
    return out;
}

// Matches a case-sensitive part of a single line at either level; text spread over two lines isn't
// found.
bool LogCapture::Contains(const std::string& text) const {
    std::lock_guard lock(m_Mutex);
    for (auto& l : m_Lines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(m_Mutex);
    m_Lines.clear();
}

}  // namespace Platform::Engine
