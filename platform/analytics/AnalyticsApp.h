// The analytics and crash-report service's application: the dependency check and the default
// instance. The service keeps its files in the "analytics" folder of the application's data
// folder (Application::PersistentDataPath()).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tarnwick/platform/analytics/DependencyCheck.h"

namespace Platform::Analytics {

class AnalyticsApp {
public:
    // Starts a dependency check on a worker thread and returns at once. The check reports
    // Available when the service's folder can be created and written, Permission otherwise.
    static DependencyCheck CheckAndFixDependenciesAsync();

    // The default instance; the first call sets the service up (creates its folder).
    static AnalyticsApp& DefaultInstance();
    static bool IsSetUp();

    // The service's folder: PersistentDataPath()/analytics.
    static std::filesystem::path DataFolder();

    // ---- TESTS ONLY ----
    struct CheckControl {
        std::optional<DependencyStatus> status;  // report this status instead of checking
        std::optional<std::string> fault;        // end the check with this error instead
        bool hold = false;                       // checks wait until ReleaseChecksForTests
    };
    static void SetCheckControlForTests(CheckControl control);
    static void ReleaseChecksForTests();
    // Waits until every check and continuation has ended; false when `bound` passed first.
    static bool WaitForIdleForTests(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Releases held checks and waits (bounded) for every check and continuation to end, then
    // forgets the default instance, the check control and the fatal-error switch.
    static void ResetForTests();

private:
    AnalyticsApp() = default;
};

}  // namespace Platform::Analytics
