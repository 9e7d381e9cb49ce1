// The splash-screen skip: its hook runs before the splash screen and stops it once, with
// the immediate mode, from a worker thread.
#include <gtest/gtest.h>

#include "tarnwick/platform/engine/SplashScreen.h"
#include "tarnwick/launcher/ui/SkipSplashLogo.h"

using Platform::Engine::SplashScreen;
using Platform::Engine::SplashStopBehavior;

TEST(SkipSplashLogo, StopsTheSplashScreenOnceWithTheImmediateMode) {
    SplashScreen::Reset();
    SkipSplashLogo::RegisterStartupHook();
    SkipSplashLogo::RegisterStartupHook();  // a second call adds nothing
    SplashScreen::Begin();
    ASSERT_TRUE(SplashScreen::WaitUntilStopped(std::chrono::seconds(10)));
    EXPECT_FALSE(SplashScreen::IsShowing());
    EXPECT_EQ(SplashScreen::StopCount(), 1);
    EXPECT_EQ(SplashScreen::LastStopBehavior(), SplashStopBehavior::StopImmediate);
}
