/*
 * Collects engine log lines for the main thread and, when a path is set, appends them to a
 * size-limited file. The constructor opens the file, then registers a sink whose calls end in the
 * store's Add, which queues the raw line and writes an escaped, time-stamped copy. Take empties
 * the queue. Queue and file share one mutex, so both hold the lines in the same order.
 */
#include "LogRelay.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <system_error>

#include "tarnwick/platform/engine/Hex.h"

namespace Launcher {

using Platform::Engine::Log;
using Platform::Engine::LogLevel;

namespace {

std::int64_t NowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string IsoTime(std::int64_t unixMillis) {
    std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    int millis = static_cast<int>(unixMillis % 1000);
    // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives second 0 and
    // -1, corrected to second -1 and 999, which prints as 23:59:59.999.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

}  // namespace

std::string LogRelay::Escaped(const std::string& text) {
    std::string out;
    std::size_t kept = 0;
    // The limit counts escaped output, not input, so a text full of control characters is cut
    // earlier than a plain one.
    for (; kept < text.size() && out.size() < kFileLineLimit; ++kept) {
        unsigned char c = static_cast<unsigned char>(text[kept]);
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    Platform::Engine::AppendHex(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    // Example: if the cut falls after the first byte of a three-byte character, that byte is taken
    // back too and the marker counts all three as left out.
    if (kept < text.size() && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
        // Not cut inside a character: bytes from 0x80 up are copied as they are.
        while (kept > 0 && (static_cast<unsigned char>(text[kept - 1]) & 0xC0) == 0x80) {
            --kept;
            out.pop_back();
        }
        if (kept > 0) {
            --kept;
            out.pop_back();
        }
    }
    if (kept < text.size()) out += " [... " + std::to_string(text.size() - kept) + " more bytes]";
    return out;
}

std::string LogRelay::FileLine(LogLevel level, const std::string& text, std::int64_t unixMillis) {
    return IsoTime(unixMillis) + (level == LogLevel::Error ? " error " : " info ") + Escaped(text);
}

struct LogRelay::Store {
    std::mutex mutex;
    std::vector<LogLine> pending;
    std::filesystem::path path;
    std::uint64_t limit = 0;
    std::ofstream file;
    std::uint64_t size = 0;

    void Open() {
        std::error_code ec;
        auto existing = std::filesystem::file_size(path, ec);
        size = ec ? 0 : existing;
        if (size >= limit) {
            Rotate();
            return;
        }
        file.open(path, std::ios::app | std::ios::binary);
    }

    // Keeps one older file: the rename replaces an earlier ".1". Also used by Open when the
    // existing file is already at the limit.
    void Rotate() {
        file.close();
        std::filesystem::path previous = path;
        previous += ".1";
        std::error_code ec;
        std::filesystem::rename(path, previous, ec);
        file.open(path, std::ios::trunc | std::ios::binary);
        size = 0;
    }

    void Append(LogLevel level, const std::string& text) {
        if (!file.is_open()) return;
        std::string line = FileLine(level, text, NowMillis()) + '\n';
        // An empty file is not rotated, so a line longer than the whole limit is still written, in
        // one piece.
        if (size > 0 && size + line.size() > limit) Rotate();
        if (!file.is_open()) return;
        file << line;
        file.flush();
        size += line.size();
    }

    void Add(LogLevel level, const std::string& text) {
        std::lock_guard lock(mutex);
        pending.push_back({level, text});
        Append(level, text);
    }
};

LogRelay::LogRelay() : LogRelay(FileSettings{}) {}

LogRelay::LogRelay(FileSettings file) : m_Store(std::make_shared<Store>()) {
    if (!file.path.empty()) {
        m_Store->path = file.path;
        m_Store->limit = file.limit;
        m_Store->Open();
        // Written before the sink exists, so it precedes this run's other lines and needs no lock.
        if (!file.startLine.empty()) m_Store->Append(LogLevel::Info, file.startLine);
    }
    // The sink holds its own reference to the store, not to the relay, so a call still running
    // during destruction has valid data.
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
    out.swap(m_Store->pending);
    return out;
}

}  // namespace Launcher
