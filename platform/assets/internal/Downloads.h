// The manager's transfers, all run by the process's one transfer engine (net/TransferEngine.h):
// small bodies fetched into memory (version texts, manifests) and batches of package files
// downloaded into the cache.
//
// A file streams into its part file below Temp/ (opened without following links) while its
// SHA-256 is computed from the same bytes; once its last byte arrived it is accepted only
// when size and hash match the manifest, and then renamed into Files/ and recorded: nothing
// is read back, and nothing unverified is ever renamed into place. A try that is cut (the
// connection drops, the host stalls or trickles, the process dies) leaves its part file, and
// the next try, in this run or the next, asks for the rest with a range request; the hash
// state is rebuilt from the bytes already there, so a resumed file is verified whole. A host
// that answers a range request with the whole file gets the part file started over; a part
// file that turns out not to match is discarded and the file fetched whole once more. No file
// accepts more bytes than the manifest says; HTTP error statuses never become files. A failed
// file is tried again (before files not yet started), alternating the main and the fallback
// address, up to the batch's retry count; failures to write locally are not retried. After a file has failed for good no
// further file of its batch starts, and the batch finishes once nothing of it is in flight.
// A cancel (and an engine reset) ends the batch's transfers and removes their part files.
//
// Threads: Fetch, StartBatch and CancelBatch are called on the main thread; the batch's
// bookkeeping runs on the transfer thread; results reach the main thread with Engine::Post
// (FetchResult completions, DownloadBatch::OnUpdate).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

class BatchRun;
class FileSink;

// A set of files downloaded together. Created on the main thread, run on the transfer thread.
class DownloadBatch : public std::enable_shared_from_this<DownloadBatch> {
public:
    DownloadBatch(std::vector<DownloadItem> items, int maxParallel, int retries,
                  TransferSettings settings, std::shared_ptr<CacheStore> cache);
    ~DownloadBatch();

    const std::vector<DownloadItem>& Items() const { return m_Items; }
    BatchProgress Snapshot() const;
    // Called on the main thread, during the frame's work, after the progress changed
    // (coalesced: at most one call waits at a time).
    std::function<void()> OnUpdate;

    // Changes the progress and, when no delivery is waiting, posts one (any thread).
    void Update(const std::function<void(BatchProgress&)>& change);

private:
    friend class BatchRun;
    friend class FileSink;
    friend void StartBatch(const std::shared_ptr<DownloadBatch>& batch);
    friend void CancelBatch(const std::shared_ptr<DownloadBatch>& batch);
    void Deliver();  // main thread

    std::vector<DownloadItem> m_Items;
    int m_MaxParallel;
    int m_Retries;
    TransferSettings m_Settings;
    std::shared_ptr<CacheStore> m_Cache;

    mutable std::mutex m_Mutex;
    BatchProgress m_Progress;
    bool m_UpdatePosted = false;

    std::shared_ptr<BatchRun> m_Run;  // transfer thread only, once started
};

// Fetches a small body into memory. Completes on the main thread; Tasks::Cancelled when the
// engine is reset first.
Tasks::Completion<FetchResult> Fetch(FetchRequest request);
// Starts a batch; its progress arrives through OnUpdate.
void StartBatch(const std::shared_ptr<DownloadBatch>& batch);
// Stops a batch: transfers in flight are aborted, their part files removed; the batch then
// finishes as cancelled.
void CancelBatch(const std::shared_ptr<DownloadBatch>& batch);

}  // namespace Platform::Assets::internal
