// One worker thread for the manager's file work (reading and verifying files, comparing a
// manifest with the cache, atomic writes), so the main thread never blocks on disk. It is the
// runtime's Files service (engine/Runtime.h): made on first use, stopped by the runtime (at an
// engine reset and at exit) after the transfer engine. RunInBackground hands a result back to
// the main thread through Engine::Post; jobs that never ran end with Tasks::Cancelled, so the
// coroutines awaiting them unwind.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Runtime.h"
#include "tarnwick/platform/tasks/Completion.h"
#include "tarnwick/platform/tasks/Task.h"

namespace Platform::Assets::internal {

class BackgroundWorker : public Engine::Runtime::Service {
public:
    BackgroundWorker();
    ~BackgroundWorker() override;

    // Runs `job` on the runtime's file worker. `cancel` runs instead (on the thread that
    // stops the worker, or at once when it is stopping) when the job will never run.
    static void Submit(std::function<void()> job, std::function<void()> cancel);
    // Joins the thread; queued jobs get their `cancel`.
    void Stop() override;

private:
    void Run();

    struct Job {
        std::function<void()> work;
        std::function<void()> cancel;
    };
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Job> m_Jobs;
    std::thread m_Thread;
    bool m_Stopping = false;
};

// Runs `fn` on the worker; the completion is set on the main thread with its result or
// error (Tasks::Cancelled when the worker stops first).
template <class T>
Tasks::Completion<T> RunInBackground(std::function<T()> fn) {
    Tasks::Completion<T> done;
    auto cancel = [done]() mutable {
        Engine::Engine::Post(
            [done]() mutable { done.SetError(std::make_exception_ptr(Tasks::Cancelled())); });
    };
    if (Engine::Engine::IsResetting()) {
        cancel();
        return done;
    }
    BackgroundWorker::Submit(
        [done, fn = std::move(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    fn();
                    Engine::Engine::Post([done]() mutable { done.SetResult(); });
                } else {
                    auto value = std::make_shared<T>(fn());
                    Engine::Engine::Post(
                        [done, value]() mutable { done.SetResult(std::move(*value)); });
                }
            } catch (...) {
                auto error = std::current_exception();
                Engine::Engine::Post([done, error]() mutable { done.SetError(error); });
            }
        },
        cancel);
    return done;
}

}  // namespace Platform::Assets::internal
