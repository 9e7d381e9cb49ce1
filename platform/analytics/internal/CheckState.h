// The shared state behind a DependencyCheck. Internal to the analytics layer.
#pragma once

#include <exception>
#include <mutex>
#include <vector>

#include "tarnwick/platform/analytics/DependencyCheck.h"

namespace Platform::Analytics {

struct DependencyCheck::State {
    std::mutex mutex;
    bool done = false;
    DependencyStatus status = DependencyStatus::Other;
    std::exception_ptr error;
    std::vector<Continuation> continuations;

    // Records the outcome, then runs the waiting continuations on the calling thread.
    void Complete(const DependencyCheck& self, DependencyStatus s, std::exception_ptr e);
};

}  // namespace Platform::Analytics
