// Coroutine tasks that run on the main thread.
//
// Task<T>: starts at once when called and runs up to its first wait that cannot be satisfied
// at once; a body whose waits are all satisfied completes inside the call. Awaiting a Task
// resumes the awaiting coroutine when it completes, on the thread that completes it, which
// is always the main thread: worker threads hand results over through Engine::Post.
// Dropping a Task that has not finished lets it run on; its result is then discarded.
//
// FireAndForget: a body nobody awaits; an error that escapes it is written to the log as an
// unhandled error, and nothing else happens.
//
// During Engine::Reset, waits end with a Cancelled error, so suspended bodies unwind.
//
// Compiler fault to steer around (g++ 12): a temporary of class type made inside a co_await
// expression (a lambda with captures, a braced aggregate, a constructed shared_ptr passed as
// an argument) can be destroyed twice. Name such values first and await the named value:
//     auto wait = WaitUntil([owner] { return owner->IsDone(); });
//     co_await wait;
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Platform::Tasks {

// The error a wait ends with when the engine is reset under it.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The task was cancelled."; }
};

// Writes an escaped error to the log ("Unhandled error: ..."); Cancelled is not logged.
void ReportUnhandled(std::exception_ptr error);

namespace internal {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    bool detached = false;
    std::exception_ptr error;

    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation) return p.continuation;
            if (p.detached) h.destroy();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct Promise;

}  // namespace internal

template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = internal::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_H(h) {}
    Task(Task&& o) noexcept : m_H(std::exchange(o.m_H, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Release();
            m_H = std::exchange(o.m_H, {});
        }
        return *this;
    }
    ~Task() { Release(); }

    bool IsValid() const { return static_cast<bool>(m_H); }
    bool IsDone() const { return m_H && m_H.done(); }
    bool IsFaulted() const { return IsDone() && m_H.promise().error; }

    // The result of a finished task; rethrows its error.
    decltype(auto) Result() {
        auto& p = m_H.promise();
        if (p.error) std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<T>) return *p.value;
    }

    auto operator co_await() && noexcept { return Awaiter{m_H}; }
    auto operator co_await() & noexcept { return Awaiter{m_H}; }

private:
    struct Awaiter {
        Handle h;
        bool await_ready() const noexcept { return !h || h.done(); }
        bool await_suspend(std::coroutine_handle<> cont) noexcept {
            h.promise().continuation = cont;
            return true;
        }
        decltype(auto) await_resume() {
            auto& p = h.promise();
            if (p.error) std::rethrow_exception(p.error);
            if constexpr (!std::is_void_v<T>) return std::move(*p.value);
        }
    };

    void Release() {
        if (!m_H) return;
        if (m_H.done()) {
            m_H.destroy();
        } else {
            m_H.promise().detached = true;
            // an awaiting coroutine that goes away first must not be resumed
            m_H.promise().continuation = nullptr;
        }
        m_H = {};
    }

    Handle m_H;
};

namespace internal {

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() {
        return Task<T>(std::coroutine_handle<Promise>::from_promise(*this));
    }
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object() {
        return Task<void>(std::coroutine_handle<Promise>::from_promise(*this));
    }
    void return_void() {}
};

}  // namespace internal

// A body nobody awaits. Its frame frees itself when it ends.
struct FireAndForget {
    struct promise_type {
        FireAndForget get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept { ReportUnhandled(std::current_exception()); }
    };
};

// Runs a task's remaining work with nobody awaiting it: an escaped error is logged.
FireAndForget Forget(Task<void> task);

}  // namespace Platform::Tasks
