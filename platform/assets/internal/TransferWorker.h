// The manager's one transfer thread: it drives libcurl's multi interface for every request
// of every package (version texts and manifests into memory, package files to disk) and
// hands results to the main thread with Engine::Post.
//
// Files stream to a temporary file; once complete, checker threads hash it and rename it
// into the cache only when its size and SHA-256 match the manifest (so hashing never slows
// the transfers down). No file accepts more bytes than the manifest says. HTTP error statuses never become files. A transfer slower than
// the low-speed limit fails. A failed file is tried again, alternating the main and the
// fallback address, up to the batch's retry count; failures to write locally are not
// retried. After a file has failed for good no further file of its batch starts, and the
// batch finishes once nothing of it is in flight.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarnwick/platform/assets/CacheStore.h"
#include "tarnwick/platform/assets/InitializeParameters.h"
#include "tarnwick/platform/assets/PackageManifest.h"
#include "tarnwick/platform/tasks/Completion.h"

namespace Platform::Assets::internal {

struct FetchRequest {
    std::vector<std::string> Urls;  // tried in order until one answers
    std::int64_t MaxBytes = 1 << 20;
    long TimeoutMs = 0;  // for all addresses together; 0: none
    TransferSettings Settings;
};

struct FetchResult {
    bool Ok = false;
    std::string Body;
    std::string Error;  // every address's failure, when not Ok
};

struct DownloadItem {
    ManifestFile File;
    std::string MainUrl;
    std::string FallbackUrl;
};

// What a batch has done so far; read on the main thread through DownloadBatch::Snapshot.
struct BatchProgress {
    int FilesDone = 0;
    std::int64_t BytesDone = 0;
    bool Finished = false;
    bool Failed = false;
    bool Cancelled = false;
    std::string FailedFile;
    std::string FailedError;
};

// A set of files downloaded together. Created on the main thread, run by the worker.
class DownloadBatch : public std::enable_shared_from_this<DownloadBatch> {
public:
    DownloadBatch(std::vector<DownloadItem> items, int maxParallel, int retries,
                  TransferSettings settings, std::shared_ptr<CacheStore> cache);

    const std::vector<DownloadItem>& Items() const { return m_Items; }
    BatchProgress Snapshot() const;
    // Called on the main thread, during the frame's work, after the progress changed
    // (coalesced: at most one call waits at a time).
    std::function<void()> OnUpdate;

    // Changes the progress and, when no delivery is waiting, posts one (worker thread).
    void Update(const std::function<void(BatchProgress&)>& change);

private:
    friend class TransferWorker;
    void Deliver();  // main thread

    std::vector<DownloadItem> m_Items;
    int m_MaxParallel;
    int m_Retries;
    TransferSettings m_Settings;
    std::shared_ptr<CacheStore> m_Cache;

    mutable std::mutex m_Mutex;
    BatchProgress m_Progress;
    bool m_UpdatePosted = false;

    // worker only
    std::deque<std::size_t> m_Pending;
    std::vector<int> m_Attempts;
    int m_InFlight = 0;   // transfers running
    int m_Checking = 0;   // transferred, being verified
    bool m_Aborted = false;
    bool m_FoldersReady = false;
    std::atomic<bool> m_CancelRequested{false};
};

class TransferWorker {
public:
    static TransferWorker& Instance();

    // Fetches a small body into memory. Completes on the main thread; Tasks::Cancelled when
    // the worker stops first.
    Tasks::Completion<FetchResult> Fetch(FetchRequest request);
    // Starts a batch; its progress arrives through OnUpdate.
    void Start(const std::shared_ptr<DownloadBatch>& batch);
    // Stops a batch: transfers in flight are aborted, their temporary files removed.
    void Cancel(const std::shared_ptr<DownloadBatch>& batch);
    // Aborts everything and joins the thread; fetches end with Tasks::Cancelled, batches
    // finish as cancelled. The next request starts the thread again.
    void Stop();

    ~TransferWorker();

private:
    TransferWorker() = default;
    struct State;
    void EnsureRunning();  // m_Mutex held
    void Wake();

    std::mutex m_Mutex;
    std::unique_ptr<State> m_State;
    std::thread m_Thread;
};

}  // namespace Platform::Assets::internal
