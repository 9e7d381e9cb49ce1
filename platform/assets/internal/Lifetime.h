// Process-wide set-up and tear-down of the manager's machinery: OpenSSL is initialised once,
// the engine's reset hook ends the manager, and every running operation is tracked so a reset
// can end it. The worker threads belong to the runtime (engine/Runtime.h).
#pragma once

#include <memory>

namespace Platform::Assets {
class AsyncOperation;
}

namespace Platform::Assets::internal {

// Idempotent; called before any work starts.
void EnsureLifetimeHooks();
// Tracks an operation until it finishes, so that StopEverything can end it.
void TrackOperation(const std::shared_ptr<AsyncOperation>& op);
// Stops the runtime (transfers aborted and their part files removed, the file worker
// joined) and ends every running operation with a cancellation. Main thread.
void StopEverything();

}  // namespace Platform::Assets::internal
