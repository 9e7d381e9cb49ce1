// Starts the analytics and crash-report service when the launcher wakes, logs "AppInit" once
// the service is usable, and forwards a crash-report user id and analytics events, dropping
// both (without a message, nothing queued) while the service is not ready.
//
// Readiness is set on the worker thread that completes the dependency check, after the
// service's start steps (release store); the calls read it on the main thread (acquire load).
#pragma once

#include <atomic>
#include <string>

namespace GameCode {

class AnalyticsHelper {
public:
    AnalyticsHelper() = delete;

    // Starts the dependency check and returns at once. When the check reports that
    // everything is available: set up the service's default instance, report uncaught
    // errors as fatal crashes, log "AppInit", then become ready. Any other status: one
    // error-level log line with the status's name, and never ready. A check that fails
    // outright ends unobserved: nothing logged, never ready. Calling it again starts another
    // check.
    static void Init();

    // When ready: the user id of crash reports (analytics is not told).
    static void SetUserId(const std::string& userId);
    // When ready: an analytics event of that name, without parameters.
    static void LogEvent(const std::string& eventName);

    // TESTS ONLY: back to not ready. Never call this in the application.
    static void ResetForTests();

private:
    static std::atomic<bool> IsAnalyticsReady;
};

}  // namespace GameCode
