// The engine's splash screen as the skip uses it: hooks run before it shows, a stop hides it,
// a stop before the start keeps it from showing. (A program of its own: no skip hook here.)
#include <gtest/gtest.h>

#include "tarnwick/platform/engine/SplashScreen.h"

using Platform::Engine::SplashScreen;
using Platform::Engine::SplashStopBehavior;

TEST(SplashScreen, ShowsUnlessStoppedAndRunsHooksFirst) {
    SplashScreen::Reset();
    bool showingInHook = true;
    int id = SplashScreen::AddBeforeSplashHook([&] { showingInHook = SplashScreen::IsShowing(); });
    SplashScreen::Begin();
    SplashScreen::RemoveBeforeSplashHook(id);
    EXPECT_FALSE(showingInHook);
    EXPECT_TRUE(SplashScreen::IsShowing());
    SplashScreen::Stop(SplashStopBehavior::FadeOut);
    EXPECT_FALSE(SplashScreen::IsShowing());
    EXPECT_EQ(SplashScreen::LastStopBehavior(), SplashStopBehavior::FadeOut);

    SplashScreen::Reset();
    SplashScreen::Stop(SplashStopBehavior::StopImmediate);  // stopped before the start
    SplashScreen::Begin();
    EXPECT_FALSE(SplashScreen::IsShowing());
}
