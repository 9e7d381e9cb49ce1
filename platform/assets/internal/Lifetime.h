// Process-wide set-up and tear-down of the manager's machinery: libcurl and OpenSSL are
// initialised once, the engine's reset hook and the exit handler stop the worker threads,
// and every running operation is tracked so a reset can end it.
#pragma once

#include <memory>

namespace Platform::Assets {
class AsyncOperation;
}

namespace Platform::Assets::internal {

// Idempotent; called before any worker starts.
void EnsureLifetimeHooks();
// Tracks an operation until it finishes, so that StopEverything can end it.
void TrackOperation(const std::shared_ptr<AsyncOperation>& op);
// Aborts transfers, joins the worker threads and ends every running operation with a
// cancellation. Main thread.
void StopEverything();

}  // namespace Platform::Assets::internal
