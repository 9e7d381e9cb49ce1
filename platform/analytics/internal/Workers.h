// Worker threads of the analytics layer: each job runs on a thread of its own; every thread
// is joined (at the latest when the process ends), and tests can wait until all are idle.
#pragma once

#include <chrono>
#include <functional>

namespace Platform::Analytics::internal {

// Runs `job` on a new worker thread. An error escaping `job` is dropped.
void RunOnWorker(std::function<void()> job);

// Waits until every job has ended; false when `bound` passed first.
bool WaitForWorkers(std::chrono::milliseconds bound);

}  // namespace Platform::Analytics::internal
