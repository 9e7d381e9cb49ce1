#include "tarnwick/platform/analytics/AnalyticsApp.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "tarnwick/platform/analytics/CrashReports.h"
#include "tarnwick/platform/analytics/internal/CheckState.h"
#include "tarnwick/platform/analytics/internal/Workers.h"
#include "tarnwick/platform/engine/Application.h"

namespace Platform::Analytics {

std::string ToString(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::Disabled:
            return "Disabled";
        case DependencyStatus::Invalid:
            return "Invalid";
        case DependencyStatus::Missing:
            return "Missing";
        case DependencyStatus::Permission:
            return "Permission";
        case DependencyStatus::UpdateRequired:
            return "UpdateRequired";
        case DependencyStatus::Updating:
            return "Updating";
        case DependencyStatus::Other:
            return "Other";
    }
    return "Other";
}

namespace {

struct AppState {
    std::mutex mutex;
    std::condition_variable released;
    AnalyticsApp::CheckControl control;
    std::uint64_t releases = 0;
    bool setUp = false;
};

AppState& S() {
    static AppState* s = new AppState();  // outlives the runtime's threads that read it
    return *s;
}

bool FolderWritable(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    auto probe = folder / ".probe";
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out << "ok";
        if (!out.flush()) return false;
    }
    std::filesystem::remove(probe, ec);
    return true;
}

}  // namespace

std::filesystem::path AnalyticsApp::DataFolder() {
    return Engine::Application::PersistentDataPath() / "analytics";
}

DependencyCheck AnalyticsApp::CheckAndFixDependenciesAsync() {
    auto state = std::make_shared<DependencyCheck::State>();
    DependencyCheck check(state);
    AppState& s = S();
    AnalyticsApp::CheckControl control;
    std::uint64_t releasesAtStart;
    {
        std::lock_guard lock(s.mutex);
        control = s.control;
        releasesAtStart = s.releases;  // a release after this call lets the check go on
    }
    // A held check must not hold up the runtime's stop.
    static std::once_flag releasedAtStop;
    std::call_once(releasedAtStop, [] { internal::SetBeforeStop([] { ReleaseChecksForTests(); }); });
    internal::RunOnWorker([check, state, control, releasesAtStart] {
        AppState& s = S();
        if (control.hold) {
            std::unique_lock lock(s.mutex);
            s.released.wait(lock, [&] { return s.releases != releasesAtStart; });
        }
        if (control.fault) {
            state->Complete(check, DependencyStatus::Other,
                            std::make_exception_ptr(std::runtime_error(*control.fault)));
            return;
        }
        DependencyStatus status = control.status                 ? *control.status
                                  : FolderWritable(DataFolder()) ? DependencyStatus::Available
                                                                 : DependencyStatus::Permission;
        state->Complete(check, status, nullptr);
    });
    return check;
}

AnalyticsApp& AnalyticsApp::DefaultInstance() {
    static AnalyticsApp app;
    AppState& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.setUp) {
        std::error_code ec;
        std::filesystem::create_directories(DataFolder(), ec);
        s.setUp = true;
    }
    return app;
}

bool AnalyticsApp::IsSetUp() {
    std::lock_guard lock(S().mutex);
    return S().setUp;
}

void AnalyticsApp::SetCheckControlForTests(CheckControl control) {
    std::lock_guard lock(S().mutex);
    S().control = std::move(control);
}

void AnalyticsApp::ReleaseChecksForTests() {
    std::lock_guard lock(S().mutex);
    ++S().releases;
    S().released.notify_all();
}

void AnalyticsApp::ResetForTests() {
    ReleaseChecksForTests();
    internal::WaitForWorkers(std::chrono::seconds(10));
    {
        std::lock_guard lock(S().mutex);
        S().control = CheckControl{};
        S().setUp = false;
    }
    CrashReports::SetReportUncaughtErrorsAsFatal(false);
}

bool AnalyticsApp::WaitForIdleForTests(std::chrono::milliseconds bound) {
    return internal::WaitForWorkers(bound);
}

}  // namespace Platform::Analytics
