#include "tarnwick/launcher/ui/SkipSplashLogo.h"

#include <atomic>
#include <thread>

#include "tarnwick/platform/engine/SplashScreen.h"

void SkipSplashLogo::RegisterStartupHook() {
    static std::atomic<bool> registered{false};
    if (registered.exchange(true)) return;
    Platform::Engine::SplashScreen::AddBeforeSplashHook(&SkipSplashLogo::BeforeSplashScreen);
}

void SkipSplashLogo::BeforeSplashScreen() {
    std::thread(&SkipSplashLogo::AsyncSkip).detach();
}

void SkipSplashLogo::AsyncSkip() {
    Platform::Engine::SplashScreen::Stop(Platform::Engine::SplashStopBehavior::StopImmediate);
}
