// The asynchronous result of the analytics service's dependency check.
//
// The check runs on a worker thread. Continuations attached with ContinueWith run on a worker
// thread too: the check's own when it is still running, a new one when it has already ended.
// An error a continuation throws ends that continuation and is dropped unobserved.
// Thread-safe; copies share one result.
#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "tarnwick/platform/analytics/DependencyStatus.h"

namespace Platform::Analytics {

class DependencyCheck {
public:
    using Continuation = std::function<void(const DependencyCheck&)>;

    bool IsCompleted() const;
    // True when the check ended with an error instead of a status.
    bool IsFaulted() const;
    // The status; throws the check's error when it faulted. Only once completed (before, it
    // throws std::logic_error).
    DependencyStatus Status() const;

    void ContinueWith(Continuation continuation) const;

    struct State;
    explicit DependencyCheck(std::shared_ptr<State> state) : m_State(std::move(state)) {}

private:
    std::shared_ptr<State> m_State;
};

}  // namespace Platform::Analytics
