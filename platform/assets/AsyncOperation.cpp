/*
 * Ends an operation once: the first Finish call sets status and error text and completes m_Done,
 * and later ones return at the IsDone() check.
 */
#include "tarnwick/platform/assets/AsyncOperation.h"

#include "tarnwick/platform/tasks/Task.h"

namespace Platform::Assets {

const char* StatusName(OperationStatus status) {
    switch (status) {
        case OperationStatus::None:
            return "None";
        case OperationStatus::Processing:
            return "Processing";
        case OperationStatus::Succeed:
            return "Succeed";
        case OperationStatus::Failed:
            return "Failed";
    }
    return "None";
}

void AsyncOperation::FinishSucceed() {
    if (IsDone()) return;
    // Status and error are set before m_Done completes, so a coroutine resumed by it already reads
    // the final values.
    m_Status = OperationStatus::Succeed;
    m_Error.clear();
    m_Done.SetResult();
}

void AsyncOperation::FinishFailed(std::string error) {
    if (IsDone()) return;
    m_Status = OperationStatus::Failed;
    m_Error = std::move(error);
    m_Done.SetResult();
}

void AsyncOperation::FinishCancelled() {
    if (IsDone()) return;
    m_Status = OperationStatus::Failed;
    m_Error = "The operation was cancelled: the engine was reset.";
    m_Done.SetError(std::make_exception_ptr(Tasks::Cancelled()));
}

}  // namespace Platform::Assets
