// The splash screen shown at application start. Hooks registered before the start run first
// (the moment to stop the splash screen before it is seen); then it is shown unless it has
// been stopped already. Stop may be called from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace Platform::Engine {

enum class SplashStopBehavior {
    StopImmediate,  // gone at once
    FadeOut,        // fades out
};

class SplashScreen {
public:
    // Registers a hook for the moment before the splash screen is shown; returns its id.
    static int AddBeforeSplashHook(std::function<void()> hook);
    static void RemoveBeforeSplashHook(int id);

    // The application's start: runs the hooks in the order they were added (an escaping error
    // is logged as unhandled), then shows the splash screen unless it was stopped.
    static void Begin();

    static bool IsShowing();
    // Stops the splash screen (also before it is shown); any thread.
    static void Stop(SplashStopBehavior behavior);

    // How often Stop was called, and with which behaviour last; for tests and diagnostics.
    static int StopCount();
    static std::optional<SplashStopBehavior> LastStopBehavior();
    // Waits until Stop has been called at least once; false when `bound` passed first.
    static bool WaitUntilStopped(std::chrono::milliseconds bound);

    // Back to the state before the application's start, hooks kept (tests).
    static void Reset();
};

}  // namespace Platform::Engine
