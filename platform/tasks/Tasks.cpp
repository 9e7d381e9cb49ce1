/*
 * Ties coroutine waits to the engine's update: a suspended wait queues a callback with NextUpdate,
 * and that callback resumes the coroutine or queues itself again. A reset is recorded in the
 * awaiter, and await_resume turns it into Cancelled inside the waiting body, so the body unwinds
 * through its own handlers.
 */
#include <string>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/tasks/Completion.h"
#include "tarnwick/platform/tasks/Task.h"
#include "tarnwick/platform/tasks/Waits.h"

namespace Platform::Tasks {

void ReportUnhandled(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Unhandled error: ") + e.what());
    } catch (...) {
        Engine::Log::Error("Unhandled error: unknown error");
    }
}

// The task lives in this coroutine's frame until it finishes. An error it ends with is rethrown by
// co_await and reaches ReportUnhandled through the promise.
FireAndForget Forget(Task<void> task) { co_await task; }

std::uint64_t internal::ExpectResult(std::uint64_t held) { return Engine::Engine::ExpectResult(held); }
void internal::ResultArrived(std::uint64_t ticket) { Engine::Engine::ResultArrived(ticket); }

void NextFrameAwaiter::await_suspend(std::coroutine_handle<> h) {
    if (Engine::Engine::IsResetting()) {
        cancelled = true;
        Engine::Engine::NextUpdate([h] { h.resume(); });
        return;
    }
    Engine::Engine::NextUpdate([this, h] {
        cancelled = Engine::Engine::IsResetting();
        h.resume();
    });
}

void NextFrameAwaiter::await_resume() const {
    if (cancelled) throw Cancelled();
}

void WaitUntilAwaiter::await_suspend(std::coroutine_handle<> h) { Schedule(h); }

void WaitUntilAwaiter::Schedule(std::coroutine_handle<> h) {
    Engine::Engine::NextUpdate([this, h] {
        if (Engine::Engine::IsResetting()) {
            cancelled = true;
            h.resume();
            return;
        }
        bool ok = false;
        try {
            ok = condition();
        } catch (...) {
            // A throwing condition ends the polling like a true one; await_resume then rethrows
            // the error in the waiting body.
            error = std::current_exception();
            ok = true;
        }
        // Resuming may end the coroutine and destroy this awaiter with its frame, so no member is
        // touched afterwards.
        if (ok) h.resume();
        else Schedule(h);
    });
}

void WaitUntilAwaiter::await_resume() const {
    if (cancelled) throw Cancelled();
    if (error) std::rethrow_exception(error);
}

}  // namespace Platform::Tasks
