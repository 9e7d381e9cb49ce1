#include "tarnwick/launcher/flow/PatcherSimulateDownloadState.h"

#include "tarnwick/launcher/flow/PatcherFinishState.h"
#include "tarnwick/launcher/flow/internal/Raise.h"
#include "tarnwick/launcher/services/PatchHook.h"
#include "tarnwick/platform/tasks/Waits.h"

namespace GameCode {

void PatcherSimulateDownloadState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherSimulateDownloadState-Enter0">())
        return patch->Invoke<void>(this);
    Download();
}

void PatcherSimulateDownloadState::Download() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherSimulateDownloadState-Download0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(DownloadBody());
}

Platform::Tasks::Task<> PatcherSimulateDownloadState::DownloadBody() {
    auto self = shared_from_this();
    for (int i = 0; i < 30; ++i) {
        co_await Platform::Tasks::NextFrame();
        // The values run from 0 through 0.5 (i = 15) to 29 / 30, about 0.97; 1 is never raised.
        internal::Raise(PatcherEventEnum::DownloadProgress,
                        Tarnwick::Core::MakeEventArgs(static_cast<float>(i) / 30.0f));
    }
    SetState<PatcherFinishState>();
}

}  // namespace GameCode
