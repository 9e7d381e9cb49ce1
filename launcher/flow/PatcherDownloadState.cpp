#include "tarnwick/launcher/flow/PatcherDownloadState.h"

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/platform/assets/ResourceDownloader.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/launcher/flow/PatcherFinishState.h"
#include "tarnwick/launcher/flow/PatcherSimulateDownloadState.h"
#include "tarnwick/launcher/flow/PatcherWaitChoiceState.h"
#include "tarnwick/launcher/flow/internal/Raise.h"
#include "tarnwick/launcher/services/PatchHook.h"
#include "tarnwick/platform/tasks/Waits.h"

namespace GameCode {

void PatcherDownloadState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherDownloadState-Enter0">())
        return patch->Invoke<void>(this);
    Download();
}

void PatcherDownloadState::Download() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherDownloadState-Download0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(DownloadBody());
}

Platform::Tasks::Task<> PatcherDownloadState::DownloadBody() {
    auto self = shared_from_this();
    auto downloader = Platform::Assets::AssetsManager::CreateResourceDownloader(10, 3);
    if (downloader->TotalDownloadCount() == 0) {
        SetState<PatcherSimulateDownloadState>();
        co_return;
    }
    internal::Raise(PatcherEventEnum::BeginDownload);
    StartLimitMaxProgress();
    // The callbacks hold the state, so a report after the state was left still finds it.
    downloader->SetErrorCallback([self, this](const std::string& fileName, const std::string& error) {
        OnDownloadError(fileName, error);
    });
    downloader->SetProgressCallback([self, this](int totalCount, int currentCount,
                                                 std::int64_t totalBytes, std::int64_t currentBytes) {
        OnDownloadProgress(totalCount, currentCount, totalBytes, currentBytes);
    });
    downloader->BeginDownload();
    // The condition holds a plain pointer: `downloader` keeps the object for the whole body.
    Platform::Assets::ResourceDownloader* running = downloader.get();
    auto finished = Platform::Tasks::WaitUntil([running] { return running->IsDone(); });
    co_await finished;
    // The downloader keeps its callbacks; they hold this state, so drop them.
    downloader->SetErrorCallback(nullptr);
    downloader->SetProgressCallback(nullptr);
    if (downloader->Status() == Platform::Assets::OperationStatus::Succeed) {
        internal::Raise(PatcherEventEnum::EndDownload);
        SetState<PatcherFinishState>();
    } else {
        SetState<PatcherWaitChoiceState>();
    }
}

void PatcherDownloadState::StartLimitMaxProgress() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherDownloadState-StartLimitMaxProgress0">())
        return patch->Invoke<void>(this);
    Platform::Tasks::Forget(StartLimitMaxProgressBody());
}

Platform::Tasks::Task<> PatcherDownloadState::StartLimitMaxProgressBody() {
    auto self = shared_from_this();
    m_MaxProgress = 0;
    for (int i = 0; i < 30; ++i) {
        co_await Platform::Tasks::NextFrame();
        // After the step for i the cap is i * (i + 1) / 60: 0 after the first frame, 0.5 after the
        // sixth (i = 5), about 0.93 after the eighth and 1.2 after the ninth. From then on it no
        // longer limits a ratio of at most 1, though the loop runs on to 14.5.
        m_MaxProgress += static_cast<float>(i) / 30.0f;
    }
}

void PatcherDownloadState::OnDownloadProgress(int totalDownloadCount, int currentDownloadCount,
                                              std::int64_t totalDownloadBytes,
                                              std::int64_t currentDownloadBytes) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherDownloadState-OnDownloadProgress0">())
        return patch->Invoke<void>(this, totalDownloadCount, currentDownloadCount,
                                   totalDownloadBytes, currentDownloadBytes);
    float ratio = static_cast<float>(currentDownloadBytes) / static_cast<float>(totalDownloadBytes);
    // With 80 of 100 bytes fetched after the sixth frame of the ramp, the cap 0.5 is reported
    // instead of 0.8; after the ninth, 0.8 itself.
    float progress = m_MaxProgress < ratio ? m_MaxProgress : ratio;
    internal::Raise(PatcherEventEnum::DownloadProgress, Tarnwick::Core::MakeEventArgs(progress));
}

void PatcherDownloadState::OnDownloadError(const std::string& fileName, const std::string& error) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherDownloadState-OnDownloadError0">())
        return patch->Invoke<void>(this, fileName, error);
    Platform::Engine::Log::Error("Download file [" + fileName + "] failed: " + error);
    internal::Raise(PatcherEventEnum::DownloadFail, Tarnwick::Core::MakeEventArgs(fileName));
}

}  // namespace GameCode
