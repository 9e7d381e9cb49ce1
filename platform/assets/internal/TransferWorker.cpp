#include "tarnwick/platform/assets/internal/TransferWorker.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>

#include "tarnwick/platform/assets/Hash.h"
#include "tarnwick/platform/assets/internal/Lifetime.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/tasks/Task.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

BatchProgress DownloadBatch::Snapshot() const {
    std::lock_guard lock(m_Mutex);
    return m_Progress;
}

// The change runs with the mutex held, so it must not call Snapshot or Update itself. If three
// chunks of 100 bytes arrive before the main thread gets to the posted delivery, OnUpdate runs
// once and finds BytesDone 300 higher. The batch must be owned by a shared_ptr, as the posted call
// keeps it alive.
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
        // Cleared before OnUpdate runs, so a change made during the callback posts another
        // delivery. The callback itself runs unlocked, since the mutex is not recursive and
        // Snapshot takes it.
        m_UpdatePosted = false;
    }
    if (OnUpdate) OnUpdate();
}

// ---------------------------------------------------------------------------------------
// The worker's own state

namespace {

struct FetchJob {
    FetchRequest request;
    Tasks::Completion<FetchResult> done;
    std::size_t next = 0;  // the next address to try
    std::string errors;
    // Covers all addresses together and is looked at only when the request's TimeoutMs is above
    // zero.
    Clock::time_point deadline;
};

// One libcurl transfer, for either a fetch (into body) or a batch item (into file). libcurl keeps
// pointers to this object and its errbuf, so it lives behind a unique_ptr and must not move or die
// before its easy handle is cleaned up.
struct Transfer {
    CURL* easy = nullptr;
    std::shared_ptr<FetchJob> fetch;
    std::shared_ptr<DownloadBatch> batch;
    std::size_t item = 0;
    std::string url;
    FILE* file = nullptr;
    fs::path temp;
    // Counts accepted bytes only; a refused chunk is not added, so a failed file can take exactly
    // this amount back from BytesDone.
    std::int64_t received = 0;
    std::int64_t limit = 0;
    std::string body;
    bool statusChecked = false;
    bool badStatus = false;
    bool tooLarge = false;
    std::string localError;  // a failure to write locally: not retried
    char errbuf[CURL_ERROR_SIZE] = {};
};

// Returning anything but len makes libcurl abort with a plain write error, so each refusal first
// leaves a flag or a text from which TransferError tells the real cause.
std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * count;
    if (!t->statusChecked) {
        t->statusChecked = true;
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        // Statuses of 400 and above are already stopped by CURLOPT_FAILONERROR; this also refuses
        // answers such as 206 before any of their bytes are kept.
        if (code != 200) {
            t->badStatus = true;
            return 0;
        }
    }
    // Checked before writing: with a limit of 1000 and 900 received, a chunk of 100 is taken and
    // one of 101 is refused whole.
    if (t->received + static_cast<std::int64_t>(len) > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    if (t->file) {
        if (std::fwrite(data, 1, len, t->file) != len) {
            t->localError = "Cannot write '" + t->temp.string() + "': " + std::strerror(errno);
            return 0;
        }
    } else {
        t->body.append(data, len);
    }
    t->received += static_cast<std::int64_t>(len);
    if (t->batch) {
        auto n = static_cast<std::int64_t>(len);
        t->batch->Update([n](BatchProgress& p) { p.BytesDone += n; });
    }
    return len;
}

// Needs url and limit set beforehand. libcurl copies the URL string but keeps the pointers to the
// transfer and to errbuf.
void Configure(Transfer& t, const TransferSettings& s) {
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole
    // multithreaded process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so a server cannot send the transfer on to a file
    // address.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.ConnectTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(s.LowSpeedLimitBytes));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.LowSpeedTimeSeconds));
    // A size announced beyond what is accepted fails before any byte is written.
    if (t.limit > 0)  // 0 would mean "no limit"; an empty file's limit is kept by OnWrite
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
}

// What went wrong with a finished transfer; empty when it delivered a 200 answer in full.
std::string TransferError(Transfer& t, CURLcode rc) {
    long code = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
    // The causes noted by OnWrite come before the result code, because libcurl reports them all as
    // the same write error.
    if (!t.localError.empty()) return t.localError;
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return "the server sent more than the expected " + std::to_string(t.limit) + " bytes";
    // The status is tested again here because OnWrite may never run for an answer without a body.
    if (t.badStatus || rc == CURLE_HTTP_RETURNED_ERROR || (rc == CURLE_OK && code != 200))
        return "HTTP status " + std::to_string(code);
    if (rc == CURLE_OPERATION_TIMEDOUT)
        return std::string("the transfer timed out or stalled (") + t.errbuf + ")";
    if (rc != CURLE_OK) return t.errbuf[0] ? std::string(t.errbuf) : curl_easy_strerror(rc);
    return {};
}

}  // namespace

struct TransferWorker::State {
    CURLM* multi = nullptr;
    // handed over under TransferWorker::m_Mutex
    std::vector<std::shared_ptr<FetchJob>> newFetches;
    std::vector<std::shared_ptr<DownloadBatch>> newBatches;
    bool stopping = false;

    // worker only
    std::list<std::unique_ptr<Transfer>> transfers;
    std::vector<std::shared_ptr<DownloadBatch>> batches;

    // Checking: complete files go to the checker threads and come back verified or not.
    struct Check {
        std::shared_ptr<DownloadBatch> batch;
        std::size_t item = 0;
        std::string url;
        fs::path temp;
        std::int64_t received = 0;
        std::string error;
        bool retryable = true;
    };
    // Guards toCheck, checked and checkStop, which the worker and the checker threads share. The
    // checkers do not touch the batch's counters; TakeChecked updates those on the worker.
    std::mutex checkMutex;
    std::condition_variable checkWake;
    std::deque<Check> toCheck;
    std::deque<Check> checked;
    bool checkStop = false;
    std::vector<std::thread> checkers;

    void CheckLoop();
    void StopCheckers();
    void TakeChecked();

    void Run(TransferWorker& owner);
    void StartFetch(const std::shared_ptr<FetchJob>& job);
    void EndFetch(const std::shared_ptr<FetchJob>& job, FetchResult result);
    void StartItems(const std::shared_ptr<DownloadBatch>& b);
    void FailItem(const std::shared_ptr<DownloadBatch>& b, std::size_t item,
                  const std::string& error, bool retryable);
    void Finish(Transfer* t, CURLcode rc);
    void FinishItem(Transfer& t, std::string error);
    void Remove(Transfer* t);
    void CheckBatches();
    void AbortBatch(const std::shared_ptr<DownloadBatch>& b);
    void AbortAll();
};

// ---------------------------------------------------------------------------------------
// Fetches

void TransferWorker::State::StartFetch(const std::shared_ptr<FetchJob>& job) {
    const FetchRequest& r = job->request;
    // Each turn uses up one address and returns as soon as a transfer has started; Finish calls
    // again for the next address if that one fails. The request therefore ends exactly when an
    // address answers, or none is left, or time runs out.
    while (job->next < r.Urls.size()) {
        long timeoutMs = 0;
        if (r.TimeoutMs > 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(job->deadline - Clock::now());
            // With 5000 ms in all and 3000 spent on the first address, the second gets 2000. A
            // remainder of zero must stop here, because libcurl takes a timeout of 0 as no limit.
            if (left.count() <= 0) break;
            timeoutMs = static_cast<long>(left.count());
        }
        auto t = std::make_unique<Transfer>();
        t->easy = curl_easy_init();
        t->fetch = job;
        t->url = r.Urls[job->next++];
        t->limit = r.MaxBytes;
        Configure(*t, r.Settings);
        if (timeoutMs > 0) curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        if (curl_multi_add_handle(multi, t->easy) == CURLM_OK) {
            transfers.push_back(std::move(t));
            return;
        }
        curl_easy_cleanup(t->easy);
        job->errors += (job->errors.empty() ? "" : "; ") + t->url + ": cannot start the transfer";
    }
    if (job->errors.empty()) job->errors = "no address to request";
    if (r.TimeoutMs > 0 && Clock::now() >= job->deadline) job->errors += "; timed out";
    EndFetch(job, FetchResult{false, {}, job->errors});
}

void TransferWorker::State::EndFetch(const std::shared_ptr<FetchJob>& job, FetchResult result) {
    auto done = job->done;
    // Held by shared_ptr so that copies of the posted closure share one body instead of
    // duplicating it.
    auto shared = std::make_shared<FetchResult>(std::move(result));
    Engine::Engine::Post([done, shared]() mutable { done.SetResult(std::move(*shared)); });
}

// ---------------------------------------------------------------------------------------
// Downloads

void TransferWorker::State::StartItems(const std::shared_ptr<DownloadBatch>& b) {
    // Once the batch has failed nothing more is started, even if a retry was queued afterwards.
    // The local failures below also end the loop, and they leave m_InFlight alone because it is
    // raised only after libcurl has accepted the transfer.
    bool failed = b->Snapshot().Failed;
    while (!failed && b->m_InFlight < b->m_MaxParallel && !b->m_Pending.empty()) {
        std::size_t index = b->m_Pending.front();
        b->m_Pending.pop_front();
        const DownloadItem& item = b->m_Items[index];
        // Done once per batch, at its first item. Both folders are tried, but the first error is
        // the one reported.
        if (!b->m_FoldersReady) {
            std::string error;
            for (const fs::path& dir : {b->m_Cache->FilesDir(), b->m_Cache->TempDir()}) {
                std::error_code ec;
                fs::create_directories(dir, ec);
                if ((ec || !fs::is_directory(dir)) && error.empty())
                    error = "Cannot create the cache folder '" + dir.string() +
                            "': " + (ec ? ec.message() : std::string("Not a directory"));
            }
            if (!error.empty()) {
                FailItem(b, index, error, false);
                failed = true;
                break;
            }
            b->m_FoldersReady = true;
        }
        auto t = std::make_unique<Transfer>();
        t->batch = b;
        t->item = index;
        t->limit = item.File.Size;
        t->temp = b->m_Cache->NewTempPath(item.File.Name);
        // The x mode fails if the path already exists, so a transfer never writes into another
        // one's temporary file.
        t->file = std::fopen(t->temp.c_str(), "wbx");
        if (!t->file) {
            FailItem(b, index, "Cannot write '" + t->temp.string() + "': " + std::strerror(errno),
                     false);
            failed = true;
            break;
        }
        // Attempts 0, 2 and 4 use the main address, 1 and 3 the fallback; without a fallback
        // address every attempt uses the main one.
        bool fallback = b->m_Attempts[index] % 2 == 1 && !item.FallbackUrl.empty();
        t->url = fallback ? item.FallbackUrl : item.MainUrl;
        t->easy = curl_easy_init();
        Configure(*t, b->m_Settings);
        if (curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
            std::fclose(t->file);
            ::unlink(t->temp.c_str());
            curl_easy_cleanup(t->easy);
            FailItem(b, index, "cannot start the transfer", false);
            failed = true;
            break;
        }
        ++b->m_InFlight;
        transfers.push_back(std::move(t));
    }
}

// With m_Retries at 2, an item is put back when it fails with 0 or 1 attempts counted and fails
// for good the third time. A retry joins the end of the queue, so the remaining files get their
// first turn before it.
void TransferWorker::State::FailItem(const std::shared_ptr<DownloadBatch>& b, std::size_t item,
                                     const std::string& error, bool retryable) {
    if (retryable && b->m_Attempts[item] < b->m_Retries) {
        ++b->m_Attempts[item];
        b->m_Pending.push_back(item);
        return;
    }
    // Failed for good: the first such file is the batch's failure; nothing further starts.
    b->m_Pending.clear();
    const std::string& name = b->m_Items[item].File.Name;
    b->Update([&](BatchProgress& p) {
        if (p.Failed) return;
        p.Failed = true;
        p.FailedFile = name;
        p.FailedError = error;
    });
}

void TransferWorker::State::FinishItem(Transfer& t, std::string error) {
    auto b = t.batch;
    const ManifestFile& file = b->m_Items[t.item].File;
    bool retryable = t.localError.empty();
    // fclose writes out what is still buffered, so a full disk may show up only here. The file is
    // closed whatever the error, but an earlier error keeps its message.
    if (t.file && std::fclose(t.file) != 0 && error.empty()) {
        error = "Cannot write '" + t.temp.string() + "': " + std::strerror(errno);
        retryable = false;
    }
    t.file = nullptr;
    // OnWrite already refuses a surplus, so this catches a short answer, for example 700 bytes of
    // 1000, without the cost of hashing it.
    if (error.empty() && t.received != file.Size)
        error = "received " + std::to_string(t.received) + " bytes, the manifest says " +
                std::to_string(file.Size);
    // The slot is freed before the check, so hashing does not hold back the next download;
    // m_Checking keeps the batch from finishing in the meantime.
    --b->m_InFlight;
    if (error.empty()) {
        ++b->m_Checking;
        // Started with the first complete file. A quarter of the hardware threads, between 1 and
        // 4: 8 give 2, 32 give 4, and an unknown count, reported as 0, gives 1.
        if (checkers.empty()) {
            // A few: more only contend for the cache folder's lock in the kernel.
            unsigned n = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
            for (unsigned i = 0; i < n; ++i) checkers.emplace_back([this] { CheckLoop(); });
        }
        std::lock_guard lock(checkMutex);
        toCheck.push_back({b, t.item, t.url, t.temp, t.received, {}, true});
        checkWake.notify_one();
        return;
    }
    ::unlink(t.temp.c_str());
    // Takes back what OnWrite added, so a retry does not count twice: a file dropped after 700
    // bytes lowers BytesDone by 700 and starts again from zero.
    std::int64_t lost = t.received;
    b->Update([lost](BatchProgress& p) { p.BytesDone -= lost; });
    if (!t.url.empty() && retryable) error += " (" + t.url + ")";
    FailItem(b, t.item, error, retryable);
}

void TransferWorker::State::CheckLoop() {
    for (;;) {
        Check c;
        {
            std::unique_lock lock(checkMutex);
            checkWake.wait(lock, [this] { return checkStop || !toCheck.empty(); });
            if (checkStop) return;
            c = std::move(toCheck.front());
            toCheck.pop_front();
        }
        const ManifestFile& file = c.batch->m_Items[c.item].File;
        auto d = DigestFile(c.temp, false);
        if (!d || d->Size != file.Size || d->Sha != file.Sha) {
            c.error = "the file's SHA-256 does not match the manifest";
        } else {
            fs::path dest = c.batch->m_Cache->FilePath(file.Name);
            // The content has matched by now, so what can still go wrong is local and another
            // download would not help. A mismatch above stays retryable.
            c.retryable = false;
            if (std::rename(c.temp.c_str(), dest.c_str()) != 0)
                c.error = "Cannot write '" + dest.string() + "': " + std::strerror(errno);
            else
                c.error = c.batch->m_Cache->Record(file);
        }
        if (!c.error.empty()) ::unlink(c.temp.c_str());
        {
            std::lock_guard lock(checkMutex);
            checked.push_back(std::move(c));
        }
        // Brings the worker out of its poll to collect the verdict. If it is not polling at that
        // moment, libcurl makes its next poll return at once, so the wake-up is not lost.
        curl_multi_wakeup(multi);
    }
}

void TransferWorker::State::TakeChecked() {
    std::deque<Check> done;
    {
        std::lock_guard lock(checkMutex);
        done.swap(checked);
    }
    for (Check& c : done) {
        auto& b = c.batch;
        --b->m_Checking;
        // An aborted batch has already reported its end, so late verdicts change neither its
        // progress nor its queue. A file that passed stays in the cache.
        if (b->m_Aborted) continue;
        if (c.error.empty()) {
            b->Update([](BatchProgress& p) { ++p.FilesDone; });
            continue;
        }
        std::int64_t lost = c.received;
        b->Update([lost](BatchProgress& p) { p.BytesDone -= lost; });
        if (c.retryable) c.error += " (" + c.url + ")";
        FailItem(b, c.item, c.error, c.retryable);
    }
}

void TransferWorker::State::StopCheckers() {
    {
        std::lock_guard lock(checkMutex);
        checkStop = true;
    }
    checkWake.notify_all();
    // A checker finishes the file it is working on before it sees checkStop. After the joins no
    // other thread uses the queues, so they are cleared without the lock.
    for (auto& th : checkers) th.join();
    checkers.clear();
    // Never checked: never used.
    for (auto& c : toCheck) ::unlink(c.temp.c_str());
    toCheck.clear();
    checked.clear();
}

void TransferWorker::State::Finish(Transfer* t, CURLcode rc) {
    // Read first, because the status code comes from the easy handle that is cleaned up below.
    std::string error = TransferError(*t, rc);
    curl_multi_remove_handle(multi, t->easy);
    if (t->fetch) {
        auto job = t->fetch;
        if (error.empty()) {
            EndFetch(job, FetchResult{true, std::move(t->body), {}});
        } else {
            job->errors += (job->errors.empty() ? "" : "; ") + t->url + ": " + error;
            if (job->next < job->request.Urls.size()) {
                StartFetch(job);
            } else {
                EndFetch(job, FetchResult{false, {}, job->errors});
            }
        }
    } else {
        FinishItem(*t, std::move(error));
    }
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    // Destroys the transfer, so t must not be used afterwards. StartFetch may have appended a new
    // one above, which is harmless in a list.
    transfers.remove_if([t](const auto& p) { return p.get() == t; });
}

void TransferWorker::State::CheckBatches() {
    for (auto it = batches.begin(); it != batches.end();) {
        auto& b = *it;
        // Looked at before anything is started, so a batch cancelled while still queued ends
        // without a single transfer.
        if (b->m_CancelRequested) {
            AbortBatch(b);
            it = batches.erase(it);
            continue;
        }
        StartItems(b);
        // Waits for files in flight or being checked even after a failure. Failed is tested as
        // well because another file may fail retryably after the queue was cleared and put itself
        // back, and StartItems would never take it out. A batch without items finishes on its
        // first pass.
        if (b->m_InFlight == 0 && b->m_Checking == 0 &&
            (b->m_Pending.empty() || b->Snapshot().Failed)) {
            b->Update([](BatchProgress& p) { p.Finished = true; });
            it = batches.erase(it);
            continue;
        }
        ++it;
    }
}

void TransferWorker::State::Remove(Transfer* t) {
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    if (t->file) {
        std::fclose(t->file);
        t->file = nullptr;
        ::unlink(t->temp.c_str());
    }
}

void TransferWorker::State::AbortBatch(const std::shared_ptr<DownloadBatch>& b) {
    for (auto it = transfers.begin(); it != transfers.end();) {
        if ((*it)->batch == b) {
            Remove(it->get());
            it = transfers.erase(it);
        } else {
            ++it;
        }
    }
    b->m_Pending.clear();
    b->m_InFlight = 0;
    // Files still with the checkers keep the batch alive through their Check, and this flag makes
    // TakeChecked ignore them.
    b->m_Aborted = true;
    b->Update([](BatchProgress& p) {
        p.Finished = true;
        p.Cancelled = true;
    });
}

void TransferWorker::State::AbortAll() {
    for (auto& t : transfers) {
        if (t->fetch) {
            auto done = t->fetch->done;
            Engine::Engine::Post(
                [done]() mutable { done.SetError(std::make_exception_ptr(Tasks::Cancelled())); });
        }
        Remove(t.get());
    }
    // Emptied before the batches are aborted, so AbortBatch finds no transfer to remove a second
    // time and only reports the end.
    transfers.clear();
    for (auto& b : batches) AbortBatch(b);
    batches.clear();
}

void TransferWorker::State::Run(TransferWorker& owner) {
    for (;;) {
        std::vector<std::shared_ptr<FetchJob>> fetches;
        {
            std::lock_guard lock(owner.m_Mutex);
            if (stopping) break;
            fetches.swap(newFetches);
            for (auto& b : newBatches) {
                // The queue holds indices into m_Items: three items give 0, 1, 2, each with no
                // attempts counted. It is filled here so that only the worker touches these
                // fields.
                for (std::size_t i = 0; i < b->m_Items.size(); ++i) b->m_Pending.push_back(i);
                b->m_Attempts.assign(b->m_Items.size(), 0);
                batches.push_back(b);
            }
            newBatches.clear();
        }
        for (auto& f : fetches) StartFetch(f);
        CheckBatches();

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            // Copied before Finish, because removing the easy handle invalidates the message.
            CURLcode rc = msg->data.result;
            if (t) Finish(t, rc);
        }
        TakeChecked();
        // Runs again so that slots freed and retries queued in this turn are used before the poll,
        // and finished batches are reported without waiting for it.
        CheckBatches();
        // Returns on socket activity or a wake-up, and after a second at the latest.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    AbortAll();
    StopCheckers();
    // Work handed over but never started.
    std::lock_guard lock(owner.m_Mutex);
    for (auto& f : newFetches) {
        auto done = f->done;
        Engine::Engine::Post(
            [done]() mutable { done.SetError(std::make_exception_ptr(Tasks::Cancelled())); });
    }
    newFetches.clear();
    for (auto& b : newBatches)
        b->Update([](BatchProgress& p) {
            p.Finished = true;
            p.Cancelled = true;
        });
    newBatches.clear();
}

// ---------------------------------------------------------------------------------------
// TransferWorker

TransferWorker& TransferWorker::Instance() {
    // Never deleted, so the exit handler can still call Stop on it whatever the order in which
    // static objects are destroyed.
    static TransferWorker* worker = new TransferWorker();
    return *worker;
}

TransferWorker::~TransferWorker() {
    Stop();
}

void TransferWorker::EnsureRunning() {
    if (m_Thread.joinable()) return;
    // A fresh State for each run, so the stop flags of the previous one do not carry over. The
    // caller holds m_Mutex, which keeps the new thread from looking at the queues until the
    // request has been added.
    m_State = std::make_unique<State>();
    m_State->multi = curl_multi_init();
    m_Thread = std::thread([this, state = m_State.get()] { state->Run(*this); });
}

void TransferWorker::Wake() {
    if (m_State && m_State->multi) curl_multi_wakeup(m_State->multi);
}

Tasks::Completion<FetchResult> TransferWorker::Fetch(FetchRequest request) {
    EnsureLifetimeHooks();
    auto job = std::make_shared<FetchJob>();
    job->request = std::move(request);
    job->deadline = Clock::now() + std::chrono::milliseconds(job->request.TimeoutMs);
    // Starting a thread now would undo the stop that belongs to the reset. The cancellation is
    // posted, so it reaches the caller the same way as a result.
    if (Engine::Engine::IsResetting()) {
        auto done = job->done;
        Engine::Engine::Post(
            [done]() mutable { done.SetError(std::make_exception_ptr(Tasks::Cancelled())); });
        return job->done;
    }
    std::lock_guard lock(m_Mutex);
    EnsureRunning();
    m_State->newFetches.push_back(job);
    Wake();
    return job->done;
}

void TransferWorker::Start(const std::shared_ptr<DownloadBatch>& batch) {
    EnsureLifetimeHooks();
    if (Engine::Engine::IsResetting()) {
        batch->Update([](BatchProgress& p) {
            p.Finished = true;
            p.Cancelled = true;
        });
        return;
    }
    std::lock_guard lock(m_Mutex);
    EnsureRunning();
    m_State->newBatches.push_back(batch);
    Wake();
}

void TransferWorker::Cancel(const std::shared_ptr<DownloadBatch>& batch) {
    // Atomic, as the worker reads it without m_Mutex; the lock below is for m_State, which Wake
    // uses. The abort itself happens on the worker at its next CheckBatches.
    batch->m_CancelRequested = true;
    std::lock_guard lock(m_Mutex);
    Wake();
}

void TransferWorker::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(m_Mutex);
        if (!m_State) return;
        m_State->stopping = true;
        Wake();
        thread = std::move(m_Thread);
    }
    // Joined without m_Mutex, because Run takes it on every turn and once more at its end; holding
    // it would deadlock. The multi handle is freed only after this, when neither the worker nor a
    // checker can still use it.
    if (thread.joinable()) thread.join();
    std::lock_guard lock(m_Mutex);
    curl_multi_cleanup(m_State->multi);
    m_State.reset();
}

}  // namespace Platform::Assets::internal
