// Coroutine tasks: eager start, frame waits, worker completions and escaped errors.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "support/EngineFixture.h"
#include "tarnwick/platform/tasks/Completion.h"
#include "tarnwick/platform/tasks/Task.h"
#include "tarnwick/platform/tasks/Waits.h"


using namespace Platform::Tasks;
using Platform::Engine::Engine;

namespace {
class TaskTest : public TestSupport::EngineFixture {
protected:
};

Task<int> Ready(int v) { co_return v; }
// Both inner tasks are finished when awaited, so this one completes without a frame.
Task<int> Sum() {
    int a = co_await Ready(2);
    int b = co_await Ready(3);
    co_return a + b;
}
// The counter is held by reference and must outlive the task. It grows after each resume, so it
// counts frames already passed.
Task<int> FramesLater(int& frames) {
    for (int i = 0; i < 3; ++i) {
        co_await NextFrame();
        ++frames;
    }
    co_return frames;
}
// Waits a frame first, so the error is thrown on resume and not inside the starting call.
Task<> Fails() {
    co_await NextFrame();
    throw std::runtime_error("it broke");
}
}  // namespace

TEST_F(TaskTest, SatisfiedAwaitsCompleteInsideTheCall) {
    auto t = Sum();
    ASSERT_TRUE(t.IsDone());
    EXPECT_EQ(t.Result(), 5);
}

TEST_F(TaskTest, NextFrameResumesOncePerStep) {
    int frames = 0;
    auto t = FramesLater(frames);
    EXPECT_EQ(frames, 0);
    Engine::Step();
    EXPECT_EQ(frames, 1);
    Engine::Step();
    Engine::Step();
    ASSERT_TRUE(t.IsDone());
    EXPECT_EQ(t.Result(), 3);
}

TEST_F(TaskTest, WaitUntilTestsOncePerFrame) {
    int tests = 0;
    bool flag = false;
    // The lambda is kept in a variable because a coroutine reaches captures through the closure,
    // which must live until the body ends.
    auto body = [&]() -> Task<> {
        co_await WaitUntil([&] {
            ++tests;
            return flag;
        });
    };
    auto t = body();
    EXPECT_EQ(tests, 1);  // tested at once
    Engine::Step();
    EXPECT_EQ(tests, 2);
    flag = true;
    Engine::Step();
    EXPECT_EQ(tests, 3);
    EXPECT_TRUE(t.IsDone());
}

TEST_F(TaskTest, WorkerCompletionResumesOnTheMainThreadInALaterFrame) {
    Completion<int> c;
    bool onMain = false;
    int got = 0;
    auto body = [&]() -> Task<> {
        got = co_await c;
        onMain = Engine::IsMainThread();
    };
    auto t = body();
    // The copies of the completion share one state, so setting the result on a copy wakes the body
    // waiting on the original. The worker only posts; the posted call runs in the next Step.
    std::thread worker([c]() mutable { Engine::Post([c]() mutable { c.SetResult(42); }); });
    worker.join();
    // The worker has been joined, yet nothing resumes until a frame runs.
    EXPECT_FALSE(t.IsDone());
    Engine::Step();
    EXPECT_TRUE(t.IsDone());
    EXPECT_EQ(got, 42);
    EXPECT_TRUE(onMain);
}

TEST_F(TaskTest, EscapedErrorOfFireAndForgetIsLoggedAndNothingElseHappens) {
    Platform::Engine::LogCapture log;
    Forget(Fails());
    Engine::Step();
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "Unhandled error: it broke");
    // A further frame must not report the same error again.
    Engine::Step();
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(TaskTest, AwaitedErrorReachesTheAwaiter) {
    auto outer = []() -> Task<std::string> {
        try {
            co_await Fails();
        } catch (const std::exception& e) {
            co_return std::string(e.what());
        }
        co_return std::string();
    };
    auto t = outer();
    Engine::Step();
    ASSERT_TRUE(t.IsDone());
    EXPECT_EQ(t.Result(), "it broke");
}

TEST_F(TaskTest, ResetCancelsPendingWaitsSoBodiesUnwind) {
    Platform::Engine::LogCapture log;
    bool unwound = false;
    // Its destructor shows that the body's locals really were destroyed.
    struct Guard {
        bool& flag;
        ~Guard() { flag = true; }
    };
    auto body = [&]() -> Task<> {
        Guard g{unwound};
        // The loop has no exit of its own, so only the cancellation can end it.
        for (;;) co_await NextFrame();
    };
    Forget(body());
    Engine::Step();
    Engine::Reset();
    EXPECT_TRUE(unwound);
    EXPECT_TRUE(log.Errors().empty());  // a cancellation is not an error
}

TEST_F(TaskTest, NamedWaitKeepsItsCapturesIntact) {
    // The form the code uses around the compiler fault noted in Task.h: the awaiter is named,
    // so the condition's captured owner is released exactly once.
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owner;
    auto body = [](std::shared_ptr<int> p) -> Task<> {
        auto wait = WaitUntil([p] { return *p == 1; });
        co_await wait;
    };
    {
        // The value is still 0 when the condition is first tested, so the body suspends; the next
        // frame sees 1 and finishes.
        auto t = body(owner);
        *owner = 1;
        Engine::Step();
        ASSERT_TRUE(t.IsDone());
    }  // the finished body's frame, with its parameter, goes with its task
    // Only the local owner is left: the parameter and the condition's copy have both been
    // released.
    EXPECT_EQ(owner.use_count(), 1);
    owner.reset();
    EXPECT_TRUE(watch.expired());
}
