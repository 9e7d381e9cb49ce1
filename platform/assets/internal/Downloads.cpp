#include "tarnwick/platform/assets/internal/Downloads.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "tarnwick/platform/assets/Hash.h"
#include "tarnwick/platform/assets/internal/Lifetime.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Runtime.h"
#include "tarnwick/platform/engine/WriteAll.h"
#include "tarnwick/platform/net/TransferEngine.h"
#include "tarnwick/platform/tasks/Task.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Platform::Net::TransferEnd;
using Platform::Net::TransferEngine;
using Platform::Net::TransferRequest;
using Platform::Net::TransferResult;
using Platform::Net::TransferSink;

namespace Platform::Assets::internal {

// ---------------------------------------------------------------------------------------
// DownloadBatch

DownloadBatch::DownloadBatch(std::vector<DownloadItem> items, int maxParallel, int retries,
                             TransferSettings settings, std::shared_ptr<CacheStore> cache)
    : m_Items(std::move(items)),
      m_MaxParallel(std::max(1, maxParallel)),
      m_Retries(std::max(0, retries)),
      m_Settings(settings),
      m_Cache(std::move(cache)) {}

DownloadBatch::~DownloadBatch() = default;

BatchProgress DownloadBatch::Snapshot() const {
    std::lock_guard lock(m_Mutex);
    return m_Progress;
}

void DownloadBatch::Update(const std::function<void(BatchProgress&)>& change) {
    bool post = false;
    {
        std::lock_guard lock(m_Mutex);
        change(m_Progress);
        if (!m_UpdatePosted) post = m_UpdatePosted = true;
    }
    if (post) Engine::Engine::Post([self = shared_from_this()] { self->Deliver(); });
}

void DownloadBatch::Deliver() {
    {
        std::lock_guard lock(m_Mutex);
        m_UpdatePosted = false;
    }
    if (OnUpdate) OnUpdate();
}

namespace {

Net::TransferLimits LimitsOf(const TransferSettings& s, std::int64_t size) {
    Net::TransferLimits l;
    l.ConnectTimeoutMs = s.ConnectTimeoutSeconds * 1000L;
    l.StallMs = s.StallSeconds * 1000L;
    l.SlowGraceMs = s.SlowGraceSeconds * 1000L;
    // A small file needs little: it is held to the rate that brings it in within a minute.
    l.MinBytesPerSecond = size > 0 ? std::min<std::int64_t>(s.MinBytesPerSecond,
                                                            std::max<std::int64_t>(size / 60, 1))
                                   : s.MinBytesPerSecond;
    return l;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The checkers: the runtime's Checks service. The transfer thread hands each received block
// over (a copy of curl's buffer) and goes back to receiving; a checker writes the block to
// its part file and feeds it to the file's SHA-256. One file's blocks are taken in order by
// one checker at a time; a bounded amount is queued, so a slow disk slows the transfers
// rather than filling memory.

struct FileWork {
    int fd = -1;
    Sha256* sha = nullptr;
    struct Block {
        std::vector<char> bytes;
        std::int64_t offset = 0;
    };
    std::deque<Block> blocks;  // guarded by the checkers' mutex
    bool scheduled = false;    // guarded: queued or being worked on
    std::atomic<bool> failed{false};  // a write failed (errno in `error`); set by a checker
    int error = 0;
};

class Checkers : public Engine::Runtime::Service {
public:
    static constexpr std::size_t kBudget = 8u << 20;

    Checkers() {
        unsigned n = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
        for (unsigned i = 0; i < n; ++i) m_Threads.emplace_back([this] { Run(); });
    }
    ~Checkers() override { Stop(); }

    void Stop() override {
        {
            std::lock_guard lock(m_Mutex);
            m_Stopping = true;
        }
        m_Work.notify_all();
        m_Room.notify_all();
        for (auto& t : m_Threads)
            if (t.joinable()) t.join();
        m_Threads.clear();
    }

    // Queues a block of `w` (waits while too much is queued). Transfer thread.
    void Push(FileWork& w, const char* data, std::size_t n, std::int64_t offset) {
        std::unique_lock lock(m_Mutex);
        if (m_Queued >= kBudget && !m_Stopping) {
            ++m_RoomWaiters;
            m_Room.wait(lock, [&] { return m_Queued < kBudget || m_Stopping; });
            --m_RoomWaiters;
        }
        if (m_Stopping) {  // no checker left: done here
            lock.unlock();
            Process(w, data, n, offset);
            return;
        }
        FileWork::Block b;
        if (!m_Free.empty()) {
            b.bytes = std::move(m_Free.back());
            m_Free.pop_back();
        }
        b.bytes.assign(data, data + n);
        b.offset = offset;
        m_Queued += n;
        w.blocks.push_back(std::move(b));
        if (!w.scheduled) {
            w.scheduled = true;
            m_Ready.push_back(&w);
            m_Work.notify_one();
        }
    }

    // Waits until every block of `w` is written and hashed. Transfer thread.
    void Drain(FileWork& w) {
        std::unique_lock lock(m_Mutex);
        if (!w.scheduled) return;
        ++m_DrainWaiters;
        m_Drained.wait(lock, [&] { return !w.scheduled; });
        --m_DrainWaiters;
    }

    // Writes and hashes one block on the calling thread.
    static void Process(FileWork& w, const char* data, std::size_t n, std::int64_t offset) {
        if (w.failed) return;
        if (!Engine::WriteAllAt(w.fd, data, n, offset)) {
            w.error = errno;
            w.failed = true;
            return;
        }
        w.sha->Update(data, n);
    }

private:
    void Run() {
        std::unique_lock lock(m_Mutex);
        for (;;) {
            m_Work.wait(lock, [this] { return m_Stopping || !m_Ready.empty(); });
            if (m_Ready.empty()) return;
            FileWork* w = m_Ready.front();
            m_Ready.pop_front();
            while (!w->blocks.empty()) {
                FileWork::Block b = std::move(w->blocks.front());
                w->blocks.pop_front();
                lock.unlock();
                Process(*w, b.bytes.data(), b.bytes.size(), b.offset);
                lock.lock();
                m_Queued -= b.bytes.size();
                if (m_Free.size() < 48) m_Free.push_back(std::move(b.bytes));
                // Wake-ups cost more than the work here: only for someone waiting.
                if (m_RoomWaiters > 0) m_Room.notify_all();
            }
            w->scheduled = false;
            if (m_DrainWaiters > 0) m_Drained.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Work, m_Room, m_Drained;
    std::deque<FileWork*> m_Ready;
    std::vector<std::vector<char>> m_Free;  // spent block buffers, kept for reuse
    std::size_t m_Queued = 0;
    int m_RoomWaiters = 0;
    int m_DrainWaiters = 0;
    bool m_Stopping = false;
    std::vector<std::thread> m_Threads;
};

// ---------------------------------------------------------------------------------------
// A batch at work, on the transfer thread.

class FileSink;

class BatchRun : public std::enable_shared_from_this<BatchRun> {
public:
    explicit BatchRun(std::shared_ptr<DownloadBatch> b) : batch(std::move(b)) {
        const std::size_t n = batch->m_Items.size();
        for (std::size_t i = 0; i < n; ++i) pending.push_back(i);
        attempts.assign(n, 0);
        counted.assign(n, 0);
        wholeOnly.assign(n, 0);
    }
    ~BatchRun() {
        if (tempFd >= 0) ::close(tempFd);
        if (filesFd >= 0) ::close(filesFd);
    }

    void StartItems();
    void Cancel();
    void End(FileSink& sink, const TransferResult& r);
    void AddBytes(std::size_t item, std::int64_t n) {
        counted[item] += n;
        batch->Update([n](BatchProgress& p) { p.BytesDone += n; });
    }
    void SetCounted(std::size_t item, std::int64_t n) {
        std::int64_t delta = n - counted[item];
        counted[item] = n;
        if (delta != 0) batch->Update([delta](BatchProgress& p) { p.BytesDone += delta; });
    }

    std::shared_ptr<DownloadBatch> batch;

private:
    bool PrepareFolders();
    // Opens the item's part file and rebuilds the hash of what it holds. False (item failed)
    // on a local error.
    bool OpenPart(std::size_t item, FileSink& sink);
    // Renames a verified part into Files/ and records it; an error text, empty on success.
    std::string Accept(std::size_t item, const std::string& partName);
    void FailItem(std::size_t item, const std::string& error, bool retryable);
    void MaybeFinish();

    std::deque<std::size_t> pending;
    std::vector<int> attempts;
    std::vector<std::int64_t> counted;     // bytes of the item counted in BytesDone
    std::vector<std::uint8_t> wholeOnly;   // its part did not match: fetch it whole
    std::unordered_map<std::size_t, TransferEngine::Id> inFlight;
    bool failed = false;
    bool cancelled = false;
    bool finished = false;
    bool foldersReady = false;
    int tempFd = -1;
    int filesFd = -1;
};

class FileSink : public TransferSink {
public:
    FileSink(std::shared_ptr<BatchRun> run, std::size_t item)
        : run(std::move(run)),
          item(item),
          sha(std::make_unique<Sha256>()),
          checkers(Engine::Runtime::Use<Checkers>(Engine::Runtime::Slot::Checks)) {}
    ~FileSink() override {
        if (fd >= 0) ::close(fd);
    }

    const ManifestFile& File() const { return run->batch->m_Items[item].File; }

    bool OnResponse(long status, bool resumed) override {
        if ((status != 200 && status != 206) || (status == 206 && !resumed)) {
            refusal = "HTTP status " + std::to_string(status);
            return false;
        }
        if (rangeFrom > 0 && !resumed) {
            // The host ignored the range: the part starts over.
            if (::ftruncate(fd, 0) != 0) {
                localError = CacheStore::ErrnoText("Cannot write", partPath);
                return false;
            }
            have = 0;
            sha = std::make_unique<Sha256>();
        }
        run->SetCounted(item, have);
        return true;
    }

    bool OnData(const char* data, std::size_t size) override {
        // No more than the file's size arrives here: the request's MaxBytes ends it before.
        if (work.failed) {  // seen late at worst: that costs one more block
            Failed();
            return false;
        }
        if (work.fd < 0) {
            work.fd = fd;
            work.sha = sha.get();
        }
        // Written and hashed by a checker, small files too: the transfer thread only receives
        // (hashing on it would hold every other transfer up).
        checkers->Push(work, data, size, have);
        have += static_cast<std::int64_t>(size);
        run->AddBytes(item, static_cast<std::int64_t>(size));
        return true;
    }

    void OnEnd(const TransferResult& r) override {
        checkers->Drain(work);  // every received byte is written and hashed from here on
        if (work.failed) Failed();
        auto keep = run;
        keep->End(*this, r);
    }

    void Failed() {
        if (localError.empty())
            localError = "Cannot write '" + partPath.string() + "': " + std::strerror(work.error);
    }

    std::shared_ptr<BatchRun> run;
    std::size_t item;
    int fd = -1;
    std::string partName;
    fs::path partPath;
    std::unique_ptr<Sha256> sha;
    std::int64_t have = 0;       // bytes in the part file, all hashed
    std::int64_t rangeFrom = 0;  // what the request asked to continue from
    std::string url;
    std::string refusal;     // why the answer was refused (retryable)
    std::string localError;  // a failure to write locally (not retried)
    bool ownPart = false;  // a part of this process only (another held the shared one)
    std::shared_ptr<Checkers> checkers;
    FileWork work;  // the blocks on their way to the part file and the hash
};

bool BatchRun::PrepareFolders() {
    if (foldersReady) return true;
    CacheStore& cache = *batch->m_Cache;
    std::string error;
    for (const fs::path& dir : {cache.FilesDir(), cache.TempDir()}) {
        std::string made = CacheStore::MakeFolder(dir);
        if (error.empty()) error = std::move(made);
    }
    if (error.empty()) {
        tempFd = CacheStore::OpenTempDir(cache.TempDir(), &error);
        filesFd = ::open(cache.FilesDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (filesFd < 0 && error.empty()) error = CacheStore::ErrnoText("Cannot write", cache.FilesDir());
    }
    if (!error.empty()) {
        FailItem(pending.front(), error, false);
        return false;
    }
    foldersReady = true;
    return true;
}

bool BatchRun::OpenPart(std::size_t item, FileSink& sink) {
    const ManifestFile& f = batch->m_Items[item].File;
    const fs::path tempDir = batch->m_Cache->TempDir();
    sink.partName = CacheStore::PartFileName(f);
    int fd = ::openat(tempFd, sink.partName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                      0644);
    if (fd < 0 && errno == ELOOP) {
        // A link where the part should be: the link goes, its target is never written.
        ::unlinkat(tempFd, sink.partName.c_str(), 0);
        fd = ::openat(tempFd, sink.partName.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another process is fetching the same file: this one writes a part of its own.
        ::close(fd);
        sink.partName = batch->m_Cache->NewTempPath(f.Name).filename().string();
        sink.ownPart = true;
        fd = ::openat(tempFd, sink.partName.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    sink.partPath = tempDir / sink.partName;
    if (fd < 0) {
        FailItem(item, CacheStore::ErrnoText("Cannot write", sink.partPath), false);
        return false;
    }
    sink.fd = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        FailItem(item, "Cannot write '" + sink.partPath.string() + "': not a regular file", false);
        return false;
    }
    std::int64_t size = st.st_size;
    if (wholeOnly[item] || size > f.Size) size = 0;
    if (size > 0) {
        // The hash state covers the whole file: rebuild it from what is already there.
        thread_local std::vector<char> buf(1 << 18);
        std::int64_t at = 0;
        while (at < size) {
            ssize_t n = ::pread(fd, buf.data(),
                                static_cast<std::size_t>(std::min<std::int64_t>(
                                    static_cast<std::int64_t>(buf.size()), size - at)),
                                static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sink.sha->Update(buf.data(), static_cast<std::size_t>(n));
            at += n;
        }
        if (at != size) size = 0;
    }
    if (size == 0 && st.st_size != 0) {
        sink.sha = std::make_unique<Sha256>();
        if (::ftruncate(fd, 0) != 0) {
            FailItem(item, CacheStore::ErrnoText("Cannot write", sink.partPath), false);
            return false;
        }
    }
    sink.have = size;
    return true;
}

std::string BatchRun::Accept(std::size_t item, const std::string& partName) {
    const ManifestFile& f = batch->m_Items[item].File;
    if (::renameat(tempFd, partName.c_str(), filesFd, f.Name.c_str()) != 0)
        return CacheStore::ErrnoText("Cannot write", batch->m_Cache->FilePath(f.Name));
    return batch->m_Cache->Record(f);
}

void BatchRun::StartItems() {
    auto keep = shared_from_this();
    while (!failed && !cancelled && static_cast<int>(inFlight.size()) < batch->m_MaxParallel &&
           !pending.empty()) {
        if (!PrepareFolders()) break;
        std::size_t index = pending.front();
        pending.pop_front();
        const DownloadItem& item = batch->m_Items[index];
        auto sink = std::make_shared<FileSink>(keep, index);
        if (!OpenPart(index, *sink)) break;
        if (sink->have == item.File.Size) {
            // Complete from an earlier run: accepted when it verifies, without a transfer.
            Sha256Digest d = sink->sha->Final();
            ::close(sink->fd);
            sink->fd = -1;
            if (d == item.File.Sha) {
                std::string error = Accept(index, sink->partName);
                if (!error.empty()) {
                    ::unlinkat(tempFd, sink->partName.c_str(), 0);
                    FailItem(index, error, false);
                    break;
                }
                std::int64_t size = item.File.Size;
                batch->Update([size](BatchProgress& p) {
                    ++p.FilesDone;
                    p.BytesDone += size;
                });
                continue;
            }
            // It does not match: never trusted, fetched whole.
            ::unlinkat(tempFd, sink->partName.c_str(), 0);
            if (wholeOnly[index]) {
                // Even a fresh, empty part does not match: the manifest lists an empty file
                // with another file's hash, and no transfer can mend that.
                FailItem(index, "the file's SHA-256 does not match the manifest", false);
                break;
            }
            wholeOnly[index] = 1;
            pending.push_front(index);
            continue;
        }
        bool fallback = attempts[index] % 2 == 1 && !item.FallbackUrl.empty();
        sink->url = fallback ? item.FallbackUrl : item.MainUrl;
        sink->rangeFrom = sink->have;
        TransferRequest request;
        request.Url = sink->url;
        request.RangeFrom = sink->have;
        request.MaxBytes = item.File.Size;
        request.Limits = LimitsOf(batch->m_Settings, item.File.Size);
        inFlight[index] = 0;
        TransferEngine::Id id = TransferEngine::Start(std::move(request), sink);
        if (auto it = inFlight.find(index); it != inFlight.end()) it->second = id;
    }
    MaybeFinish();
}

void BatchRun::End(FileSink& s, const TransferResult& r) {
    const ManifestFile& f = batch->m_Items[s.item].File;
    inFlight.erase(s.item);
    if (r.End != TransferEnd::Ok && s.fd >= 0) {
        // Closed (and its lock released) before the next try opens the part again.
        ::close(s.fd);
        s.fd = -1;
    }
    auto removePart = [&] {
        ::unlinkat(tempFd, s.partName.c_str(), 0);
        SetCounted(s.item, 0);
    };
    if (cancelled || r.End == TransferEnd::Cancelled) {
        removePart();
        cancelled = true;
        pending.clear();
        MaybeFinish();
        return;
    }
    std::string error;
    bool retryable = true;
    bool keepPart = true;
    switch (!s.localError.empty() ? TransferEnd::Refused : r.End) {
        case TransferEnd::Ok:
            if (s.have != f.Size) {
                error = "received " + std::to_string(s.have) + " bytes, the manifest says " +
                        std::to_string(f.Size);
            } else if (s.sha->Final() != f.Sha) {
                keepPart = false;
                ::close(s.fd);
                s.fd = -1;
                if (s.rangeFrom > 0 && !wholeOnly[s.item]) {
                    // The part it continued did not match: discarded, fetched whole once more.
                    removePart();
                    wholeOnly[s.item] = 1;
                    pending.push_front(s.item);
                    StartItems();
                    return;
                }
                error = "the file's SHA-256 does not match the manifest";
            } else {
                ::close(s.fd);
                s.fd = -1;
                error = Accept(s.item, s.partName);
                if (error.empty()) {
                    batch->Update([](BatchProgress& p) { ++p.FilesDone; });
                    StartItems();
                    return;
                }
                retryable = false;
                keepPart = false;
            }
            break;
        case TransferEnd::ErrorStatus:
            error = "HTTP status " + std::to_string(r.Status);
            break;
        case TransferEnd::TooLarge:
            error = "the server sent more than the expected " + std::to_string(f.Size) + " bytes";
            keepPart = false;
            break;
        case TransferEnd::Refused:
            if (!s.localError.empty()) {
                error = s.localError;
                retryable = false;
            } else {
                error = s.refusal;
            }
            keepPart = s.localError.empty();
            break;
        default:  // stalled, too slow, connection and protocol failures: resumed next time
            error = r.Error;
            break;
    }
    if (!keepPart || s.have == 0 || s.ownPart) removePart();
    if (retryable) error += " (" + s.url + ")";
    FailItem(s.item, error, retryable);
    StartItems();
}

void BatchRun::FailItem(std::size_t item, const std::string& error, bool retryable) {
    if (retryable && attempts[item] < batch->m_Retries) {
        // Tried again before any file not yet started: a dead host then fails the batch after
        // one file's tries, not after every file's.
        ++attempts[item];
        pending.push_front(item);
        return;
    }
    // Failed for good: the first such file is the batch's failure; nothing further starts.
    failed = true;
    pending.clear();
    const std::string& name = batch->m_Items[item].File.Name;
    batch->Update([&](BatchProgress& p) {
        if (p.Failed) return;
        p.Failed = true;
        p.FailedFile = name;
        p.FailedError = error;
    });
}

void BatchRun::Cancel() {
    auto keep = shared_from_this();
    cancelled = true;
    pending.clear();
    for (const auto& [item, id] : inFlight) TransferEngine::Cancel(id);
    MaybeFinish();
}

void BatchRun::MaybeFinish() {
    if (finished || !inFlight.empty()) return;
    if (!pending.empty() && !failed && !cancelled) return;
    finished = true;
    bool wasCancelled = cancelled;
    batch->Update([wasCancelled](BatchProgress& p) {
        p.Finished = true;
        p.Cancelled = wasCancelled;
    });
    batch->m_Run.reset();  // the run is kept alive by its caller until it returns
}

void StartBatch(const std::shared_ptr<DownloadBatch>& batch) {
    EnsureLifetimeHooks();
    TransferEngine::RunOnLoop([batch] {
        if (batch->m_Run) return;
        auto run = std::make_shared<BatchRun>(batch);
        batch->m_Run = run;
        if (Engine::Engine::IsResetting()) {
            run->Cancel();
            return;
        }
        run->StartItems();
    });
}

void CancelBatch(const std::shared_ptr<DownloadBatch>& batch) {
    TransferEngine::RunOnLoop([batch] {
        if (auto run = batch->m_Run) run->Cancel();
    });
}

// ---------------------------------------------------------------------------------------
// Fetches into memory

namespace {

struct FetchRun : std::enable_shared_from_this<FetchRun> {
    FetchRequest request;
    Tasks::Completion<FetchResult> done;
    std::size_t next = 0;
    std::string errors;
    Clock::time_point deadline;

    void Try();
    void Finish(FetchResult result) {
        auto d = done;
        auto shared = std::make_shared<FetchResult>(std::move(result));
        Engine::Engine::Post([d, shared]() mutable { d.SetResult(std::move(*shared)); });
    }
    void Cancelled() {
        auto d = done;
        Engine::Engine::Post(
            [d]() mutable { d.SetError(std::make_exception_ptr(Tasks::Cancelled())); });
    }
};

class FetchSink : public TransferSink {
public:
    FetchSink(std::shared_ptr<FetchRun> run, std::string url)
        : m_Run(std::move(run)), m_Url(std::move(url)) {}

    bool OnResponse(long status, bool) override {
        if (status == 200) return true;
        m_Refusal = "HTTP status " + std::to_string(status);
        return false;
    }
    bool OnData(const char* data, std::size_t size) override {
        m_Body.append(data, size);
        return true;
    }
    void OnEnd(const TransferResult& r) override {
        auto run = m_Run;
        std::string error;
        switch (r.End) {
            case TransferEnd::Ok:
                run->Finish(FetchResult{true, std::move(m_Body), {}});
                return;
            case TransferEnd::Cancelled:
                run->Cancelled();
                return;
            case TransferEnd::ErrorStatus:
                error = "HTTP status " + std::to_string(r.Status);
                break;
            case TransferEnd::TooLarge:
                error = "the server sent more than the expected " +
                        std::to_string(run->request.MaxBytes) + " bytes";
                break;
            case TransferEnd::Refused:
                error = m_Refusal;
                break;
            default:
                error = r.Error;
                break;
        }
        run->errors += (run->errors.empty() ? "" : "; ") + m_Url + ": " + error;
        run->Try();
    }

private:
    std::shared_ptr<FetchRun> m_Run;
    std::string m_Url;
    std::string m_Body;
    std::string m_Refusal;
};

void FetchRun::Try() {
    const FetchRequest& r = request;
    if (next < r.Urls.size()) {
        long timeoutMs = 0;
        bool timeLeft = true;
        if (r.TimeoutMs > 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            timeLeft = left.count() > 0;
            timeoutMs = static_cast<long>(left.count());
        }
        if (timeLeft) {
            std::string url = r.Urls[next++];
            TransferRequest t;
            t.Url = url;
            t.MaxBytes = r.MaxBytes;
            t.Limits = LimitsOf(r.Settings, 0);
            t.Limits.TimeoutMs = timeoutMs;
            TransferEngine::Start(std::move(t),
                                  std::make_shared<FetchSink>(shared_from_this(), std::move(url)));
            return;
        }
    }
    if (errors.empty()) errors = "no address to request";
    if (r.TimeoutMs > 0 && Clock::now() >= deadline) errors += "; timed out";
    Finish(FetchResult{false, {}, errors});
}

}  // namespace

Tasks::Completion<FetchResult> Fetch(FetchRequest request) {
    EnsureLifetimeHooks();
    auto run = std::make_shared<FetchRun>();
    run->request = std::move(request);
    run->deadline = Clock::now() + std::chrono::milliseconds(run->request.TimeoutMs);
    if (Engine::Engine::IsResetting()) {
        run->Cancelled();
        return run->done;
    }
    run->Try();
    return run->done;
}

}  // namespace Platform::Assets::internal
