// Completion<T>: a result that is delivered later, awaited by coroutines on the main thread.
// SetResult and SetError run on the main thread and resume the waiters inside the call, in
// the order they started waiting; a worker thread hands its result over with Engine::Post.
// Copies share one state. Awaiting a finished completion does not wait.
// A completion awaited during the engine's update step is marked as a result that step
// waits for (Engine::ExpectResult), so a result posted back quickly resumes its waiters in
// the same frame.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "tarnwick/platform/tasks/Task.h"

namespace Platform::Tasks {

namespace internal {
// Engine::ExpectResult and Engine::ResultArrived, for the header below.
std::uint64_t ExpectResult(std::uint64_t held);
void ResultArrived(std::uint64_t ticket);
}  // namespace internal

template <class T = void>
class Completion {
    struct Empty {};
    using Stored = std::conditional_t<std::is_void_v<T>, Empty, T>;

    struct State {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        std::uint64_t ticket = 0;  // of the update step that waits for it
    };

public:
    Completion() : m_S(std::make_shared<State>()) {}

    bool IsDone() const { return m_S->done; }

    template <class U = Stored>
    void SetResult(U&& v = U{}) {
        if (m_S->done) return;
        m_S->value.emplace(std::forward<U>(v));
        Finish();
    }
    void SetError(std::exception_ptr e) {
        if (m_S->done) return;
        m_S->error = e;
        Finish();
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> s;
            bool await_ready() const noexcept { return s->done; }
            void await_suspend(std::coroutine_handle<> h) {
                s->waiters.push_back(h);
                s->ticket = internal::ExpectResult(s->ticket);
            }
            decltype(auto) await_resume() const {
                if (s->error) std::rethrow_exception(s->error);
                if constexpr (!std::is_void_v<T>) return *s->value;
            }
        };
        return Awaiter{m_S};
    }

private:
    void Finish() {
        m_S->done = true;
        internal::ResultArrived(m_S->ticket);
        auto keep = m_S;
        auto waiters = std::move(keep->waiters);
        keep->waiters.clear();
        for (auto h : waiters) h.resume();
    }
    std::shared_ptr<State> m_S;
};

}  // namespace Platform::Tasks
