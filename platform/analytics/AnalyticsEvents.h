// Analytics events: each event is appended as one JSON line
// ({"event": name, "parameters": {}}) to events.jsonl in the service's folder. Thread-safe.
#pragma once

#include <string>
#include <vector>

namespace Platform::Analytics {

struct RecordedEvent {
    std::string name;
    std::size_t parameterCount = 0;
};

class AnalyticsEvents {
public:
    // Records an event without parameters. Returns false (and logs at error level) when the
    // file cannot be written.
    static bool LogEvent(const std::string& name);
    // The events recorded so far, oldest first; unreadable lines are skipped.
    static std::vector<RecordedEvent> Recorded();
};

}  // namespace Platform::Analytics
