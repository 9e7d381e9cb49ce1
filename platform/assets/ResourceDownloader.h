// Downloads every file of a package's current manifest that is not held locally, at most
// N at a time, trying a failed file again up to a retry count.
//
// The files to download are fixed when the downloader is created (TotalDownloadCount).
// Callbacks run on the main thread during the manager's per-frame work (posted with
// Engine::Post): the progress callback whenever the files or bytes done have changed, and,
// for a run that does not succeed, the error callback exactly once, naming the first file
// that failed for good, once nothing of the run is still in flight. IsDone() is true from
// that moment (after the error callback), and Status() is then Succeed or Failed.
// A downloader runs once; make a new one to try again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tarnwick/platform/assets/AsyncOperation.h"

namespace Platform::Assets {

namespace internal {
class DownloadBatch;
}

class ResourceDownloader : public AsyncOperation,
                           public std::enable_shared_from_this<ResourceDownloader> {
public:
    using ProgressCallback =
        std::function<void(int totalDownloadCount, int currentDownloadCount,
                           std::int64_t totalDownloadBytes, std::int64_t currentDownloadBytes)>;
    using ErrorCallback =
        std::function<void(const std::string& fileName, const std::string& error)>;

    explicit ResourceDownloader(std::shared_ptr<internal::DownloadBatch> batch);
    ~ResourceDownloader() override;

    int TotalDownloadCount() const { return m_TotalCount; }
    std::int64_t TotalDownloadBytes() const { return m_TotalBytes; }
    int CurrentDownloadCount() const { return m_DoneCount; }
    std::int64_t CurrentDownloadBytes() const { return m_DoneBytes; }

    // Set before BeginDownload; an error a callback throws is logged as unhandled.
    void SetProgressCallback(ProgressCallback callback) { m_OnProgress = std::move(callback); }
    void SetErrorCallback(ErrorCallback callback) { m_OnError = std::move(callback); }

    // Starts the downloads; later calls do nothing. With nothing to download the downloader
    // succeeds at once, without callbacks.
    void BeginDownload();
    // Aborts transfers in flight (their temporary files are removed); the downloader then
    // finishes as Failed without an error callback. Files already verified stay.
    void CancelDownload();

private:
    void OnBatchUpdate();

    std::shared_ptr<internal::DownloadBatch> m_Batch;
    int m_TotalCount = 0;
    std::int64_t m_TotalBytes = 0;
    int m_DoneCount = 0;
    std::int64_t m_DoneBytes = 0;
    bool m_Begun = false;
    ProgressCallback m_OnProgress;
    ErrorCallback m_OnError;
};

}  // namespace Platform::Assets
