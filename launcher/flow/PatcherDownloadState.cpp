#include "flow/PatcherDownloadState.h"

#include "assets/AssetsManager.h"
#include "assets/ResourceDownloader.h"
#include "engine/Log.h"
#include "flow/PatcherFinishState.h"
#include "flow/PatcherSimulateDownloadState.h"
#include "flow/PatcherWaitChoiceState.h"
#include "flow/internal/Raise.h"
#include "tasks/Waits.h"

namespace GameCode {

void PatcherDownloadState::Enter() { Platform::Tasks::Forget(Download()); }

Platform::Tasks::Task<> PatcherDownloadState::Download() {
    auto self = shared_from_this();
    auto downloader = Platform::Assets::AssetsManager::CreateResourceDownloader(10, 3);
    if (downloader->TotalDownloadCount() == 0) {
        SetState<PatcherSimulateDownloadState>();
        co_return;
    }
    internal::Raise(PatcherEventEnum::BeginDownload);
    Platform::Tasks::Forget(StartLimitMaxProgress());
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
    co_await Platform::Tasks::WaitUntil([running] { return running->IsDone(); });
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

Platform::Tasks::Task<> PatcherDownloadState::StartLimitMaxProgress() {
    auto self = shared_from_this();
    m_MaxProgress = 0;
    for (int i = 0; i < 30; ++i) {
        co_await Platform::Tasks::NextFrame();
        m_MaxProgress += static_cast<float>(i) / 30.0f;
    }
}

void PatcherDownloadState::OnDownloadProgress(int, int, std::int64_t totalDownloadBytes,
                                              std::int64_t currentDownloadBytes) {
    float ratio = static_cast<float>(currentDownloadBytes) / static_cast<float>(totalDownloadBytes);
    float progress = m_MaxProgress < ratio ? m_MaxProgress : ratio;
    internal::Raise(PatcherEventEnum::DownloadProgress, Tarnwick::Core::MakeEventArgs(progress));
}

void PatcherDownloadState::OnDownloadError(const std::string& fileName, const std::string& error) {
    Platform::Engine::Log::Error("Download file [" + fileName + "] failed: " + error);
    internal::Raise(PatcherEventEnum::DownloadFail, Tarnwick::Core::MakeEventArgs(fileName));
}

}  // namespace GameCode
