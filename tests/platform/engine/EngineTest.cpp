// Frame loop: time in both modes and the main-thread queue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tarnwick/platform/engine/Engine.h"
#include "support/EngineFixture.h"

using namespace Platform::Engine;

using FrameLoop = TestSupport::EngineFixture;

TEST_F(FrameLoop, DeterministicTimeAdvancesByTheFixedFrame) {
    Engine::SetFixedFrameTime(0.5f);
    Engine::Step();
    Engine::Step();
    EXPECT_EQ(Engine::FrameCount(), 2);
    EXPECT_FLOAT_EQ(Engine::DeltaTime(), 0.5f);
    EXPECT_DOUBLE_EQ(Engine::UnscaledTime(), 1.0);
}

TEST_F(FrameLoop, RealTimeModePacesToTheTargetRate) {
    Engine::SetMode(FrameMode::RealTime);
    Engine::SetTargetFrameRate(100);
    double start = Engine::UnscaledTime();
    for (int i = 0; i < 5; ++i) Engine::Step();
    // five paced steps at 100 per second take at least about 40 ms
    EXPECT_GE(Engine::UnscaledTime() - start, 0.035);
    EXPECT_GT(Engine::DeltaTime(), 0.0f);
}

TEST_F(FrameLoop, WorkPostedFromAWorkerRunsOnTheMainThreadAtAStep) {
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] { Engine::Post([&] { ranOnMain = Engine::IsMainThread(); }); });
    worker.join();
    EXPECT_FALSE(ranOnMain);
    Engine::Step();
    EXPECT_TRUE(ranOnMain);
}
