/*
 * Turns the progress of a download batch into callbacks and a final status. BeginDownload hooks
 * OnBatchUpdate to the batch and starts it; each update then takes a snapshot, reports what
 * changed and, once the batch has finished, settles the operation.
 */
#include "tarnwick/platform/assets/ResourceDownloader.h"

#include "tarnwick/platform/assets/internal/Downloads.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/tasks/Task.h"

namespace Platform::Assets {

ResourceDownloader::ResourceDownloader(std::shared_ptr<internal::DownloadBatch> batch)
    : m_Batch(std::move(batch)) {
    m_TotalCount = static_cast<int>(m_Batch->Items().size());
    for (const auto& item : m_Batch->Items()) m_TotalBytes += item.File.Size;
}

ResourceDownloader::~ResourceDownloader() {
    // Nobody can see this run any more: stop its transfers.
    if (m_Begun && !IsDone()) internal::CancelBatch(m_Batch);
    m_Batch->OnUpdate = nullptr;
}

void ResourceDownloader::BeginDownload() {
    if (m_Begun) return;
    m_Begun = true;
    MarkProcessing();
    if (m_TotalCount == 0) {
        FinishSucceed();
        return;
    }
    // The batch holds this callback and the downloader holds the batch, so a strong pointer here
    // would form a cycle and keep the destructor's cancel from running.
    std::weak_ptr<ResourceDownloader> self = weak_from_this();
    m_Batch->OnUpdate = [self] {
        if (auto d = self.lock()) d->OnBatchUpdate();
    };
    internal::StartBatch(m_Batch);
}

void ResourceDownloader::CancelDownload() {
    if (!m_Begun || IsDone()) return;
    internal::CancelBatch(m_Batch);
}

void ResourceDownloader::OnBatchUpdate() {
    if (IsDone()) return;
    auto keep = shared_from_this();  // a callback may drop the last other reference
    internal::BatchProgress p = m_Batch->Snapshot();
    auto call = [](const auto& fn) {
        try {
            fn();
        } catch (...) {
            Tasks::ReportUnhandled(std::current_exception());
        }
    };
    // Several batch changes can arrive as one update. The bytes can also fall, when a part is
    // discarded and fetched again, hence a test for difference and not for growth.
    if (p.FilesDone != m_DoneCount || p.BytesDone != m_DoneBytes) {
        m_DoneCount = p.FilesDone;
        m_DoneBytes = p.BytesDone;
        if (m_OnProgress)
            call([&] { m_OnProgress(m_TotalCount, m_DoneCount, m_TotalBytes, m_DoneBytes); });
    }
    if (!p.Finished) return;
    // Tested before Failed because a batch that failed and was then cancelled carries both flags;
    // it ends without the error callback.
    if (p.Cancelled) {
        if (Engine::Engine::IsResetting())
            FinishCancelled();
        else
            FinishFailed("The download was cancelled.");
    } else if (p.Failed) {
        if (m_OnError) call([&] { m_OnError(p.FailedFile, p.FailedError); });
        FinishFailed(p.FailedFile + ": " + p.FailedError);
    } else {
        FinishSucceed();
    }
}

}  // namespace Platform::Assets
