#include "flow/PatcherSimulateDownloadState.h"

#include "flow/PatcherFinishState.h"
#include "flow/internal/Raise.h"
#include "tasks/Waits.h"

namespace GameCode {

void PatcherSimulateDownloadState::Enter() { Platform::Tasks::Forget(Download()); }

Platform::Tasks::Task<> PatcherSimulateDownloadState::Download() {
    auto self = shared_from_this();
    for (int i = 0; i < 30; ++i) {
        co_await Platform::Tasks::NextFrame();
        internal::Raise(PatcherEventEnum::DownloadProgress,
                        Tarnwick::Core::MakeEventArgs(static_cast<float>(i) / 30.0f));
    }
    SetState<PatcherFinishState>();
}

}  // namespace GameCode
