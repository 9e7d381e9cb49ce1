// Worker threads of the analytics layer: each job runs on a thread of its own, owned by the
// runtime's Analytics service (engine/Runtime.h), which joins every one of them when the
// runtime stops (after the transfer engine and the file worker); tests can wait until all
// are idle.
#pragma once

#include <chrono>
#include <functional>

namespace Platform::Analytics::internal {

// Runs `job` on a new worker thread. An error escaping `job` is dropped. Once the service
// is stopping, a job started by one of its own threads still runs (and is joined).
void RunOnWorker(std::function<void()> job);

// Waits until every job has ended; false when `bound` passed first.
bool WaitForWorkers(std::chrono::milliseconds bound);

// Called when the service stops, before its threads are joined (releases what they wait
// on). Set once by the layer.
void SetBeforeStop(std::function<void()> release);

}  // namespace Platform::Analytics::internal
