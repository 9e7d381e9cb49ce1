/*
 * Appends each logged event to a line-based JSON file and parses that file back into a list. Both
 * directions open the file anew on each call and hold one mutex during the file access, so a
 * reader in this process does not meet a half-written line.
 */
#include "tarnwick/platform/analytics/AnalyticsEvents.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "tarnwick/platform/analytics/AnalyticsApp.h"
#include "tarnwick/platform/engine/Log.h"

namespace Platform::Analytics {
namespace {

std::mutex g_Mutex;

std::filesystem::path EventsFile() {
    return AnalyticsApp::DataFolder() / "events.jsonl";
}

}  // namespace

bool AnalyticsEvents::LogEvent(const std::string& name) {
    nlohmann::json line = {{"event", name}, {"parameters", nlohmann::json::object()}};
    // The replace handler swaps invalid UTF-8 in the name for U+FFFD instead of throwing, and dump
    // escapes line breaks, so one event stays on one line.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(g_Mutex);
    std::error_code ec;
    std::filesystem::create_directories(AnalyticsApp::DataFolder(), ec);
    std::ofstream out(EventsFile(), std::ios::binary | std::ios::app);
    out << text;
    if (!out.flush()) {
        Engine::Log::Error("Analytics: cannot record the event " + name);
        return false;
    }
    return true;
}

std::vector<RecordedEvent> AnalyticsEvents::Recorded() {
    std::lock_guard lock(g_Mutex);
    std::vector<RecordedEvent> events;
    std::ifstream in(EventsFile(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions off, a broken line yields a discarded value and is skipped.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("event") || !j["event"].is_string())
            continue;
        RecordedEvent e;
        e.name = j["event"].get<std::string>();
        if (j.contains("parameters") && j["parameters"].is_object())
            e.parameterCount = j["parameters"].size();
        events.push_back(std::move(e));
    }
    return events;
}

}  // namespace Platform::Analytics
