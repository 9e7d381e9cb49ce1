// Frame waits for coroutines: NextFrame resumes at the next frame's update step; WaitUntil
// tests its condition once per frame there (and once at once: a condition that already
// holds does not wait).
#pragma once

#include <coroutine>
#include <functional>

#include "tarnwick/platform/tasks/Task.h"

namespace Platform::Tasks {

struct NextFrameAwaiter {
    bool cancelled = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const;
};

// co_await NextFrame();
inline NextFrameAwaiter NextFrame() { return {}; }

struct WaitUntilAwaiter {
    std::function<bool()> condition;
    bool cancelled = false;
    std::exception_ptr error;  // a condition that throws ends the wait with its error
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const;

private:
    void Schedule(std::coroutine_handle<> h);
};

// co_await WaitUntil([&] { return done; });
inline WaitUntilAwaiter WaitUntil(std::function<bool()> condition) {
    return WaitUntilAwaiter{std::move(condition), false, nullptr};
}

}  // namespace Platform::Tasks
