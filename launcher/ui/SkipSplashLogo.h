// Skips the engine's splash screen: a hook for the moment before the splash screen is shown
// stops it at once (immediate mode) from a worker thread.
#pragma once

// In the global namespace, as the engine's start-up hooks are looked up.
class SkipSplashLogo {
public:
    SkipSplashLogo() {}

    // Registers the start-up hook with the engine's splash screen; the application calls this
    // once before the splash screen starts (SplashScreen::Begin). Later calls do nothing.
    static void RegisterStartupHook();

private:
    // Runs before the splash screen: starts AsyncSkip on a worker thread, not waited for.
    static void BeforeSplashScreen();
    // Stops the splash screen with the immediate mode.
    static void AsyncSkip();
};
