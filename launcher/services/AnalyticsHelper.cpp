#include "tarnwick/launcher/services/AnalyticsHelper.h"

#include "tarnwick/platform/analytics/AnalyticsApp.h"
#include "tarnwick/platform/analytics/AnalyticsEvents.h"
#include "tarnwick/platform/analytics/CrashReports.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

using namespace Platform::Analytics;

std::atomic<bool> AnalyticsHelper::IsAnalyticsReady{false};

void AnalyticsHelper::Init() {
    if (auto patch = PatchHook::Find<"GameCode-AnalyticsHelper-Init0">())
        return patch->InvokeStatic<void>();
    AnalyticsApp::CheckAndFixDependenciesAsync().ContinueWith([](const DependencyCheck& check) {
        // Runs on a worker thread. A faulted check throws here, and the continuation ends
        // unobserved.
        DependencyStatus status = check.Status();
        // Leaving here keeps the flag false, so the forwarding calls go on dropping their input.
        if (status != DependencyStatus::Available) {
            Platform::Engine::Log::Error(
                "Could not resolve all analytics and crash-report dependencies: " +
                ToString(status));
            return;
        }
        AnalyticsApp::DefaultInstance();
        CrashReports::SetReportUncaughtErrorsAsFatal(true);
        // Goes straight to the service: this class's own LogEvent would drop the event, as the
        // flag is still false at this point.
        AnalyticsEvents::LogEvent("AppInit");
        IsAnalyticsReady.store(true, std::memory_order_release);
    });
}

void AnalyticsHelper::SetUserId(const std::string& userId) {
    if (auto patch = PatchHook::Find<"GameCode-AnalyticsHelper-SetUserId0">())
        return patch->InvokeStatic<void>(userId);
    if (!IsAnalyticsReady.load(std::memory_order_acquire)) return;
    CrashReports::SetUserId(userId);
}

void AnalyticsHelper::LogEvent(const std::string& eventName) {
    if (auto patch = PatchHook::Find<"GameCode-AnalyticsHelper-LogEvent0">())
        return patch->InvokeStatic<void>(eventName);
    if (!IsAnalyticsReady.load(std::memory_order_acquire)) return;
    AnalyticsEvents::LogEvent(eventName);
}

void AnalyticsHelper::ResetForTests() {
    IsAnalyticsReady.store(false);
}

}  // namespace GameCode
