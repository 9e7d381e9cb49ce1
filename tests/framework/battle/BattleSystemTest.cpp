// The battle frame clock: frame sequences for several frame times and speeds, PlayTime, the
// end of the count for huge or non-finite input, and its place in a module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarnwick/battle/BattleSystem.h"
#include "tarnwick/core/BaseModule.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Engine.h"
#include "support/EngineFixture.h"

using namespace Tarnwick;
using Platform::Engine::Engine;
using Platform::Engine::FrameMode;

namespace {

// Exposes the clock's protected controls, as a game's battle logic would use them.
class TestClock : public Battle::BattleSystem {
public:
    using BattleSystem::ElapsedTime;
    using BattleSystem::SetElapsedTime;
    using BattleSystem::SetFrame;
    using BattleSystem::SetTimeScale;
};

class BattleSystemTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::SetMode(FrameMode::Deterministic);
    }

    // One engine frame of `seconds`, then one clock update.
    void Tick(float seconds) {
        // The order is fixed: the frame time must be set before Step takes it, and the clock
        // updates from the frame just stepped.
        Engine::SetFixedFrameTime(seconds);
        Engine::Step();
        clock.Update();
    }

    TestClock clock;
};

// The clock is used as constructed, which shows that its scale starts at 0 and has to be set
// before it counts.
TEST_F(BattleSystemTest, AtScaleZeroNothingMoves) {
    for (int i = 0; i < 10; ++i) Tick(1.0f / 30.0f);
    EXPECT_EQ(clock.Frame(), 0);
    EXPECT_EQ(clock.ElapsedTime(), 0.0f);
    EXPECT_EQ(clock.TimeScale(), 0.0f);
}

TEST_F(BattleSystemTest, FrameSequences) {
    // Each update adds frame time times 30 times scale, then takes off 1 per frame while the rest
    // is above 1. The comparison is strict: at 1/30 s the first update leaves 1 and frame 0, the
    // second reaches 2 and gives frame 1. At 0.1 s the first adds 3 and gives 2 frames, the second
    // starts from 1, reaches 4 and gives 3 more, hence 2, 5, 8.
    struct Case {
        float frameTime;
        float scale;
        int frames[6];     // Frame after updates 1..6
        float elapsed[6];  // ElapsedTime after updates 1..6
    } cases[] = {
        {1.0f / 30.0f, 1, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}},
        {1.0f / 30.0f, 2, {1, 3, 5, 7, 9, 11}, {1, 1, 1, 1, 1, 1}},
        {1.0f / 60.0f, 1, {0, 0, 1, 1, 2, 2}, {0.5f, 1, 0.5f, 1, 0.5f, 1}},
        {1.0f / 30.0f, 0.5f, {0, 0, 1, 1, 2, 2}, {0.5f, 1, 0.5f, 1, 0.5f, 1}},
        {0.1f, 1, {2, 5, 8, 11, 14, 17}, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // A new clock per case, as both the frame and the rest carry over from one update to the
        // next.
        TestClock fresh;
        fresh.SetTimeScale(c.scale);
        Engine::SetFixedFrameTime(c.frameTime);
        for (int i = 0; i < 6; ++i) {
            Engine::Step();
            fresh.Update();
            EXPECT_EQ(fresh.Frame(), c.frames[i])
                << "frame time " << c.frameTime << " scale " << c.scale << " update " << i + 1;
            EXPECT_EQ(fresh.ElapsedTime(), c.elapsed[i])
                << "frame time " << c.frameTime << " scale " << c.scale << " update " << i + 1;
        }
    }
}

TEST_F(BattleSystemTest, NegativeScaleDrivesTheAccumulatorDownNeverTheFrame) {
    clock.SetTimeScale(1);
    for (int i = 0; i < 5; ++i) Tick(1.0f / 30.0f);
    ASSERT_EQ(clock.Frame(), 4);
    clock.SetTimeScale(-1);
    for (int i = 0; i < 5; ++i) Tick(1.0f / 30.0f);
    EXPECT_EQ(clock.Frame(), 4);
    // Five updates forward left a rest of 1; five backward take it to 1 - 5 = -4, and the frame is
    // not counted back.
    EXPECT_EQ(clock.ElapsedTime(), -4.0f);
}

TEST_F(BattleSystemTest, PlayTimeIsOneSinglePrecisionProduct) {
    clock.SetTimeScale(1);
    // The first update only fills the rest to 1, so 31 updates are needed for 30 frames.
    for (int i = 0; i < 31; ++i) Tick(1.0f / 30.0f);
    EXPECT_EQ(clock.Frame(), 30);
    EXPECT_EQ(clock.PlayTime(), 1.0f);
    clock.SetFrame(90);
    // Dividing 90 by 30 would give exactly 3. Multiplying by the float nearest to 1/30, which is
    // slightly too large, rounds to the next float above 3, so this pins down how the value is
    // calculated.
    EXPECT_EQ(clock.PlayTime(), 3.0000002f);
    EXPECT_NE(clock.PlayTime(), 3.0f);
}

TEST_F(BattleSystemTest, WholeFramesAtOnceMatchOneByOne) {
    // Includes 1, which yields no frame, the next float above it, which yields one, and values up
    // to 2^24. In this range subtracting 1 from a float is exact, so taking all frames at once
    // must leave the same rest as the loop.
    const float starts[] = {1.0f,     1.0000001f, 1.5f,       2.0f,       2.75f,
                            1000.37f, 65536.5f,   8388607.5f, 16777216.0f};
    for (float start : starts) {
        float a = start;
        int frames = 0;
        // The reference: one frame at a time, with the same strict comparison as the clock.
        while (a > 1.0f) {
            a -= 1.0f;
            ++frames;
        }
        TestClock fresh;
        fresh.SetElapsedTime(start);  // scale 0: the update adds nothing
        Engine::Step();
        fresh.Update();
        EXPECT_EQ(fresh.Frame(), frames) << "start " << start;
        EXPECT_EQ(fresh.ElapsedTime(), a) << "start " << start;
    }
}

TEST_F(BattleSystemTest, CountEndsForHugeOrNonFiniteInput) {
    clock.SetTimeScale(1e30f);
    Tick(1.0f / 30.0f);
    EXPECT_EQ(clock.Frame(), std::numeric_limits<std::int32_t>::max()) << "stops at the largest";
    // When the frame number is capped, the huge rest is dropped to 1 and not kept for later
    // updates.
    EXPECT_EQ(clock.ElapsedTime(), 1.0f);
    Tick(1.0f / 30.0f);
    EXPECT_EQ(clock.Frame(), std::numeric_limits<std::int32_t>::max()) << "never wraps";

    // An infinite rest would never come down to 1 by subtraction, so no frames are counted and the
    // rest stays infinite.
    TestClock infinite;
    infinite.SetTimeScale(std::numeric_limits<float>::infinity());
    Engine::Step();
    infinite.Update();
    EXPECT_EQ(infinite.Frame(), 0);
    EXPECT_TRUE(std::isinf(infinite.ElapsedTime()));

    // Comparisons with NaN are false, so such a rest must not count frames either.
    TestClock nan;
    nan.SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    Engine::Step();
    nan.Update();
    EXPECT_EQ(nan.Frame(), 0);

    // The frame time itself is still a finite float, but 30 times as much is beyond the largest
    // one.
    TestClock hugeFrame;
    hugeFrame.SetTimeScale(1);
    Engine::SetFixedFrameTime(3e38f);  // the quotient overflows to infinity
    Engine::Step();
    hugeFrame.Update();
    EXPECT_EQ(hugeFrame.Frame(), 0);
}

TEST_F(BattleSystemTest, IsASystemOfItsExactClass) {
    Core::BaseModule module;
    module.AddSystem<TestClock>();
    module.AddSystem<Battle::BattleSystem>();
    // Lookup goes by the exact class that was added: asking for a base finds nothing, and
    // TestClock and its base BattleSystem are two separate entries.
    EXPECT_EQ(module.GetSystem<Core::BaseSystem>(), nullptr);
    EXPECT_NE(module.GetSystem<Battle::BattleSystem>(), nullptr);
    EXPECT_NE(module.GetSystem<Battle::BattleSystem>(), module.GetSystem<TestClock>());
    try {
        module.AddSystem<Battle::BattleSystem>();
        ADD_FAILURE() << "no error";
    } catch (const Core::Error& e) {
        // The message gives the full class name, with dots between the namespaces.
        EXPECT_STREQ(e.what(), "Duplicate add system: Tarnwick.Battle.BattleSystem");
    }

    // A running module advances the clock once per Update pass.
    auto running = module.GetSystem<TestClock>();
    running->SetTimeScale(1);
    module.Start();
    Engine::SetFixedFrameTime(1.0f / 30.0f);
    for (int i = 0; i < 3; ++i) {
        Engine::Step();
        module.Update();
    }
    // Three passes give two frames, since the first only fills the rest to 1.
    EXPECT_EQ(running->Frame(), 2);
    EXPECT_EQ(module.GetSystem<Battle::BattleSystem>()->Frame(), 0) << "a plain clock never moves";
}

}  // namespace
