#include "tarnwick/platform/net/internal/TransferWorker.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/net/HttpError.h"

namespace Platform::Net::internal {

// Start gives curl pointers to this object, its request body and its error buffer, so it must keep
// its address until the easy handle is gone. Holding it by unique_ptr allows that: moving between
// the lists moves only the pointer.
struct TransferWorker::Transfer {
    HttpRequest request;
    Tasks::Completion<HttpResponse> done;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string statusLine;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle goes before the header list it uses. Both are null for a transfer that was
    // queued but never started.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

CURLM* Multi(void* m) {
    return static_cast<CURLM*>(m);
}

}  // namespace

size_t TransferWorker::OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    // Tested before appending, so the body never exceeds the limit. The flag lets Finish tell this
    // case from other write errors; the bytes kept so far go into the HttpError.
    if (t.body.size() + n > HttpClient::kMaxBodyBytes) {
        t.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t.body.append(data, n);
    return n;
}

size_t TransferWorker::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    // curl's header data has no terminating zero, so the length must come from the arguments.
    std::string_view line(data, n);
    // The status line of the last response (after redirects and interim responses).
    if (line.rfind("HTTP/", 0) == 0) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        t.statusLine = std::string(line);
    }
    return n;
}

TransferWorker& TransferWorker::Instance() {
    static TransferWorker worker;
    return worker;
}

TransferWorker::TransferWorker() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_Multi = curl_multi_init();
    m_ResetHook = Engine::Engine::AddResetHook([this] { AbortAll(); });
    // Started last, since Run uses the multi handle straight away.
    m_Thread = std::thread([this] { Run(); });
}

TransferWorker::~TransferWorker() {
    // Removed first, so that no reset calls AbortAll once there is no thread left to answer it.
    Engine::Engine::RemoveResetHook(m_ResetHook);
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    curl_multi_wakeup(Multi(m_Multi));
    if (m_Thread.joinable()) m_Thread.join();
    // What is left never ends: the process is going away.
    for (auto& t : m_Active) curl_multi_remove_handle(Multi(m_Multi), t->easy);
    // Destroys the easy handles, which must happen before the multi handle they were added to is
    // cleaned up.
    m_Active.clear();
    m_Incoming.clear();
    curl_multi_cleanup(Multi(m_Multi));
    curl_global_cleanup();
}

void TransferWorker::Submit(HttpRequest request, Tasks::Completion<HttpResponse> done) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->done = std::move(done);
    {
        std::lock_guard lock(m_Mutex);
        m_Incoming.push_back(std::move(t));
        // Counted from queueing on, so AbortAll also sees a transfer the thread has not picked up
        // yet.
        ++m_InFlight;
    }
    // A wakeup sent while the thread is not polling makes its next poll return at once, so it is
    // not lost.
    curl_multi_wakeup(Multi(m_Multi));
}

void TransferWorker::AbortAll() {
    std::unique_lock lock(m_Mutex);
    if (m_InFlight == 0) return;
    // Each call waits for its own number: with 2 requests made and handled, it takes 3 and waits
    // until 3 is handled. One pass of Run can answer several calls, hence the >= below.
    std::uint64_t ticket = ++m_AbortRequested;
    lock.unlock();
    curl_multi_wakeup(Multi(m_Multi));
    lock.lock();
    m_AbortDone.wait(lock, [&] { return m_AbortHandled >= ticket; });
}

int TransferWorker::InFlight() {
    std::lock_guard lock(m_Mutex);
    return m_InFlight;
}

// The lock is held at the top of each round and released while curl works, so Submit and InFlight
// are not held up by network activity.
void TransferWorker::Run() {
    std::unique_lock lock(m_Mutex);
    while (true) {
        for (auto& t : m_Incoming) {
            Start(*t);
            m_Active.push_back(std::move(t));
        }
        m_Incoming.clear();
        // Comes after the queue was emptied into m_Active, so transfers submitted before the abort
        // request are aborted too, and the size of m_Active is the right amount to subtract.
        if (m_AbortHandled < m_AbortRequested) {
            for (auto& t : m_Active) {
                curl_multi_remove_handle(Multi(m_Multi), t->easy);
                // The closure holds its own copy of the completion because the transfer is
                // destroyed below, before the main thread runs this.
                Engine::Engine::Post([done = t->done]() mutable {
                    done.SetError(std::make_exception_ptr(Tasks::Cancelled()));
                });
            }
            m_InFlight -= static_cast<int>(m_Active.size());
            m_Active.clear();
            m_AbortHandled = m_AbortRequested;
            m_AbortDone.notify_all();
        }
        // Checked after the abort step, so a caller waiting in AbortAll is released before the
        // thread ends.
        if (m_Stop) break;
        lock.unlock();

        int running = 0;
        curl_multi_perform(Multi(m_Multi), &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(Multi(m_Multi), &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(m_Active.begin(), m_Active.end(),
                                   [&](auto& t) { return t->easy == msg->easy_handle; });
            if (it == m_Active.end()) continue;
            CURLcode code = msg->data.result;  // read before the handle is removed
            // Taken out of the list before erasing, so the transfer lives until the end of this
            // round of the loop, past Finish.
            std::unique_ptr<Transfer> t = std::move(*it);
            m_Active.erase(it);
            curl_multi_remove_handle(Multi(m_Multi), t->easy);
            Finish(*t, code);
            std::lock_guard guard(m_Mutex);
            // Lowered only after Finish has posted the outcome, so a count of 0 means no outcome
            // is still to be posted.
            --m_InFlight;
        }
        // Sleeps until a socket is ready, a curl timer is due, a wakeup arrives or one second has
        // passed.
        curl_multi_poll(Multi(m_Multi), nullptr, 0, 1000, nullptr);
        lock.lock();
    }
}

void TransferWorker::Start(Transfer& t) {
    t.easy = curl_easy_init();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.request.Url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed, so their targets need the same limit as the first address.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
    // Keeps curl from using signals for time-outs, which would affect the whole process and not
    // just this thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The size is given explicitly because the body may contain zero bytes. curl does not copy the
    // body, so t.request.Body must stay unchanged until the transfer ends.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(t.request.Body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.Body.data());
    if (!t.request.ContentType.empty())
        t.headers =
            curl_slist_append(t.headers, ("Content-Type: " + t.request.ContentType).c_str());
    // An empty value removes the header, so curl does not hold back a larger body while waiting
    // for an interim "100" response.
    t.headers = curl_slist_append(t.headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    if (t.request.TimeoutSeconds > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(t.request.TimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TransferWorker::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &TransferWorker::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_multi_add_handle(Multi(m_Multi), e);
}

void TransferWorker::Finish(Transfer& t, int curlCode) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    std::exception_ptr error;
    if (curlCode != CURLE_OK) {
        std::string text;
        // Asked first, because curl itself reports only a general write error for an oversized
        // body.
        if (t.tooLarge)
            text =
                "Response body larger than " + std::to_string(HttpClient::kMaxBodyBytes) + " bytes";
        else if (t.errorBuffer[0] != 0)
            text = t.errorBuffer;
        else
            text = curl_easy_strerror(static_cast<CURLcode>(curlCode));
        error = std::make_exception_ptr(HttpError(text, status, std::move(t.body)));
    } else if (status >= 400) {
        std::string text =
            t.statusLine.empty() ? "HTTP error " + std::to_string(status) : t.statusLine;
        // curl counts a finished exchange as success whatever its status, so error statuses are
        // sorted out here. A 404 gives text such as "HTTP/1.1 404 Not Found", or "HTTP error 404"
        // when no status line was seen.
        error = std::make_exception_ptr(HttpError(text, status, std::move(t.body)));
    }
    if (error) {
        Engine::Engine::Post([done = t.done, error]() mutable { done.SetError(error); });
        return;
    }
    HttpResponse response{status, std::string(), std::move(t.body)};
    // The response moves into the closure, since the transfer it came from is destroyed soon after
    // this returns.
    Engine::Engine::Post([done = t.done, response = std::move(response)]() mutable {
        done.SetResult(std::move(response));
    });
}

}  // namespace Platform::Net::internal
