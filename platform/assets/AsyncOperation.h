// The base of every asset-package operation: a status, an error text and a completion that
// coroutines await on the main thread.
//
// An operation is shared (std::shared_ptr) between the caller and the manager's work. It
// starts as Processing and finishes exactly once, as Succeed or Failed, on the main thread,
// during the manager's per-frame work (or inside the call that created it when no wait was
// needed). `co_await op` resumes when it has finished and does not throw for a failure: read
// Status() and Error(). Only when the engine is reset under a running operation does the
// await end with Tasks::Cancelled, so suspended bodies unwind.
#pragma once

#include <exception>
#include <string>

#include "tarnwick/platform/assets/OperationStatus.h"
#include "tarnwick/platform/tasks/Completion.h"

namespace Platform::Assets {

class AsyncOperation {
public:
    AsyncOperation() = default;
    virtual ~AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    OperationStatus Status() const { return m_Status; }
    // Why the operation failed; empty unless Status() is Failed.
    const std::string& Error() const { return m_Error; }
    bool IsDone() const {
        return m_Status == OperationStatus::Succeed || m_Status == OperationStatus::Failed;
    }

    auto operator co_await() const { return m_Done.operator co_await(); }

    // ---- for the manager's own work (main thread) ----
    void MarkProcessing() { m_Status = OperationStatus::Processing; }
    void FinishSucceed();
    void FinishFailed(std::string error);
    // Ends a running operation because the engine is being reset: Failed, and awaiters end
    // with Tasks::Cancelled.
    void FinishCancelled();

private:
    OperationStatus m_Status = OperationStatus::None;
    std::string m_Error;
    Tasks::Completion<> m_Done;
};

}  // namespace Platform::Assets
