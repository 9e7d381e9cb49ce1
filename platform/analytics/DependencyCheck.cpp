/*
 * Gives thread-safe access to the outcome of a check and runs the callbacks waiting for it.
 * Complete and ContinueWith change or test the state under the same mutex, so a callback is either
 * queued before the completion takes the queue or started on a worker afterwards, and is not lost
 * between the two.
 */
#include "tarnwick/platform/analytics/DependencyCheck.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include "tarnwick/platform/analytics/internal/CheckState.h"
#include "tarnwick/platform/analytics/internal/Workers.h"

namespace Platform::Analytics {

bool DependencyCheck::IsCompleted() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->done;
}

bool DependencyCheck::IsFaulted() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->done && m_State->error;
}

DependencyStatus DependencyCheck::Status() const {
    std::lock_guard lock(m_State->mutex);
    if (!m_State->done) throw std::logic_error("The dependency check has not completed.");
    if (m_State->error) std::rethrow_exception(m_State->error);
    return m_State->status;
}

void DependencyCheck::ContinueWith(Continuation continuation) const {
    {
        std::lock_guard lock(m_State->mutex);
        if (!m_State->done) {
            m_State->continuations.push_back(std::move(continuation));
            return;
        }
    }
    internal::RunOnWorker(
        [self = *this, continuation = std::move(continuation)] { continuation(self); });
}

void DependencyCheck::State::Complete(const DependencyCheck& self, DependencyStatus s,
                                      std::exception_ptr e) {
    std::vector<Continuation> todo;
    {
        std::lock_guard lock(mutex);
        status = s;
        error = e;
        done = true;
        todo.swap(continuations);
    }
    // Callbacks run after the lock is released: they may call Status or ContinueWith on the same
    // check, which lock this non-recursive mutex again.
    for (auto& c : todo) {
        try {
            c(self);
        } catch (...) {
            // an error of a continuation is dropped unobserved
        }
    }
}

}  // namespace Platform::Analytics
