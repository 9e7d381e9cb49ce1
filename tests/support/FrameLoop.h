// Runs engine frames until a condition holds, bounded by wall-clock time, for tests that wait
// on worker threads (HTTP transfers, dependency checks). Between frames it yields the CPU for
// a moment so the worker can progress; nothing is asserted about how long anything takes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "tarnwick/platform/engine/Engine.h"

namespace TestSupport {

// Steps frames until `done()` is true; false when `bound` passed first.
inline bool RunFramesUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Platform::Engine::Engine::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace TestSupport
