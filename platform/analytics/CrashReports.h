// Crash reports: the user id they carry, and the switch that reports an uncaught error as a
// fatal crash. The user id is kept in crash_reports.json in the service's folder; a fatal
// crash writes crash-<unix time>.json there ({"userId", "error"}) before the process ends.
// Thread-safe.
#pragma once

#include <optional>
#include <string>

namespace Platform::Analytics {

class CrashReports {
public:
    // The user id of later crash reports. Returns false (and logs at error level) when it
    // cannot be written.
    static bool SetUserId(const std::string& userId);
    // The stored user id; none when no id was set.
    static std::optional<std::string> UserId();

    // On: an uncaught error (std::terminate) writes a fatal crash report, then the process
    // ends as it would have.
    static void SetReportUncaughtErrorsAsFatal(bool on);
    static bool IsReportingUncaughtErrorsAsFatal();
};

}  // namespace Platform::Analytics
