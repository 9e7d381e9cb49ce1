/*
 * Gathers the engine's log lines in one mutex-guarded store: the registered sink adds each line as
 * it is logged, and Take hands the gathered batch to the caller.
 */
#include "LogRelay.h"

#include <fstream>
#include <mutex>

namespace Launcher {

using Platform::Engine::Log;
using Platform::Engine::LogLevel;

struct LogRelay::Store {
    std::mutex mutex;
    std::vector<LogLine> pending;
    std::ofstream file;

    void Add(LogLevel level, const std::string& text) {
        std::lock_guard lock(mutex);
        pending.push_back({level, text});
        if (file.is_open()) {
            file << (level == LogLevel::Error ? "error: " : "") << text << '\n';
            file.flush();
        }
    }
};

LogRelay::LogRelay(const std::filesystem::path& file) : m_Store(std::make_shared<Store>()) {
    if (!file.empty()) m_Store->file.open(file, std::ios::app);
    // The sink holds its own shared_ptr instead of `this`, so the store lives until the sink's
    // function is destroyed too.
    m_Sink = Log::AddSink(
        [store = m_Store](LogLevel level, const std::string& text) { store->Add(level, text); });
    Log::SetConsole(false);
}

LogRelay::~LogRelay() {
    Log::RemoveSink(m_Sink);
    Log::SetConsole(true);
}

std::vector<LogLine> LogRelay::Take() {
    std::lock_guard lock(m_Store->mutex);
    std::vector<LogLine> out;
    // After the swap `pending` is empty, so no line is returned twice.
    out.swap(m_Store->pending);
    return out;
}

}  // namespace Launcher
