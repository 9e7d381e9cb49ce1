#include "tarnwick/platform/net/TransferEngine.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Runtime.h"
#include "tarnwick/platform/net/HttpError.h"

namespace Platform::Net {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_InFlight{0};
std::atomic<TransferEngine::Id> g_NextId{0};

struct Transfer {
    TransferEngine::Id id = 0;
    TransferRequest request;
    std::shared_ptr<TransferSink> sink;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    TransferResult result;
    bool bodyStarted = false;
    bool errorStatus = false;
    bool rangeAnswered = false;  // the last response's Content-Range starts at RangeFrom
    TransferEnd forced = TransferEnd::Ok;  // an end decided by us rather than by curl
    std::string forcedText;
    Clock::time_point started;
    Clock::time_point lastReceived;
    char errbuf[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    void Force(TransferEnd end, std::string text) {
        if (forced != TransferEnd::Ok) return;
        forced = end;
        forcedText = std::move(text);
    }
};

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::size_t n = size * count;
    t.lastReceived = Clock::now();
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {  // a new response (after a redirect or an interim one)
        t.result.StatusLine = std::string(line);
        t.rangeAnswered = false;
    } else if (line.size() > 14 && (line[0] == 'C' || line[0] == 'c')) {
        std::string lower(line.substr(0, 14));
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "content-range:") {
            std::string_view v = line.substr(14);
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            std::int64_t from = -1;
            if (v.rfind("bytes ", 0) == 0) {
                v.remove_prefix(6);
                std::from_chars(v.data(), v.data() + v.size(), from);
            }
            t.rangeAnswered = from == t.request.RangeFrom;
        }
    }
    return n;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::size_t n = size * count;
    t.lastReceived = Clock::now();
    if (!t.bodyStarted) {
        t.bodyStarted = true;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.result.Status);
        if (t.result.Status >= 400) {
            t.errorStatus = true;
        } else {
            bool resumed = t.request.RangeFrom > 0 && t.result.Status == 206 && t.rangeAnswered;
            if (t.request.RangeFrom > 0 && t.result.Status == 206 && !t.rangeAnswered) {
                t.Force(TransferEnd::Failed, "the host answered another range than the one asked");
                return 0;
            }
            t.result.Resumed = resumed;
            if (!t.sink->OnResponse(t.result.Status, resumed)) {
                t.Force(TransferEnd::Refused, "refused by the receiver");
                return 0;
            }
        }
    }
    if (t.errorStatus) {
        // Only the start of an error answer is kept (one byte more tells that it went on);
        // the rest is not worth receiving.
        constexpr std::size_t kKept = HttpError::kBodyPrefixBytes + 1;
        std::size_t room = kKept - t.result.ErrorBody.size();
        t.result.ErrorBody.append(data, std::min(room, n));
        if (t.result.ErrorBody.size() >= kKept) {
            t.Force(TransferEnd::ErrorStatus, {});
            return 0;
        }
        return n;
    }
    std::int64_t before = t.result.Resumed ? t.request.RangeFrom : 0;
    if (t.request.MaxBytes > 0 &&
        before + t.result.Received + static_cast<std::int64_t>(n) > t.request.MaxBytes) {
        t.Force(TransferEnd::TooLarge, "more than " + std::to_string(t.request.MaxBytes) + " bytes");
        return 0;
    }
    if (!t.sink->OnData(data, n)) {
        t.Force(TransferEnd::Refused, "refused by the receiver");
        return 0;
    }
    t.result.Received += static_cast<std::int64_t>(n);
    return n;
}

// The transfer thread with its multi handle: the runtime's Transfers service.
class Loop : public Engine::Runtime::Service {
public:
    Loop() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_Multi = curl_multi_init();
        m_Thread = std::thread([this] { Run(); });
    }
    ~Loop() override {
        Stop();
        curl_multi_cleanup(m_Multi);
    }

    // False when the loop is stopping: the caller ends the transfer itself.
    bool Add(std::unique_ptr<Transfer>& t) {
        {
            std::lock_guard lock(m_Mutex);
            if (m_Stopping) return false;
            m_Incoming.push_back(std::move(t));
        }
        curl_multi_wakeup(m_Multi);
        return true;
    }

    void Call(std::function<void()> work) {
        bool now = false;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Ended) now = true;
            else m_Calls.push_back(std::move(work));
        }
        if (now) {
            work();
            return;
        }
        curl_multi_wakeup(m_Multi);
    }

    void Cancel(TransferEngine::Id id) {
        {
            std::lock_guard lock(m_Mutex);
            m_Cancels.push_back(id);
        }
        curl_multi_wakeup(m_Multi);
    }

    void Stop() override {
        {
            std::lock_guard lock(m_Mutex);
            m_Stopping = true;
        }
        curl_multi_wakeup(m_Multi);
        if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
    }

private:
    void Run();
    void Begin(std::unique_ptr<Transfer> t);
    void End(Transfer* t, CURLcode code);
    void CheckLimits();

    std::mutex m_Mutex;
    std::vector<std::unique_ptr<Transfer>> m_Incoming;  // guarded
    std::vector<TransferEngine::Id> m_Cancels;          // guarded
    std::vector<std::function<void()>> m_Calls;         // guarded
    bool m_Stopping = false;                            // guarded
    bool m_Ended = false;                               // guarded: the thread is done

    // transfer thread only
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_Active;
    Clock::time_point m_LastCheck;
    CURLM* m_Multi = nullptr;
    std::thread m_Thread;
};

void Loop::Begin(std::unique_ptr<Transfer> t) {
    const TransferRequest& r = t->request;
    t->easy = curl_easy_init();
    t->started = t->lastReceived = Clock::now();
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, r.Url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    if (r.Post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.Body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.Body.data());
        if (!r.ContentType.empty())
            t->headers = curl_slist_append(t->headers, ("Content-Type: " + r.ContentType).c_str());
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    }
    if (r.RangeFrom > 0) {
        std::string range = std::to_string(r.RangeFrom) + "-";
        curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());  // copied by curl
    }
    if (r.Limits.ConnectTimeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.Limits.ConnectTimeoutMs);
    if (r.Limits.TimeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.Limits.TimeoutMs);
    // A size announced beyond what is accepted fails before any byte arrives.
    if (r.MaxBytes > 0)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.MaxBytes));
    if (curl_multi_add_handle(m_Multi, e) != CURLM_OK) {
        t->Force(TransferEnd::Failed, "cannot start the transfer");
        Transfer* raw = t.get();
        m_Active.emplace(e, std::move(t));
        End(raw, CURLE_FAILED_INIT);
        return;
    }
    m_Active.emplace(e, std::move(t));
}

void Loop::End(Transfer* t, CURLcode code) {
    auto it = m_Active.find(t->easy);
    std::unique_ptr<Transfer> own = std::move(it->second);
    m_Active.erase(it);
    curl_multi_remove_handle(m_Multi, t->easy);
    TransferResult& r = t->result;
    if (r.Status == 0) curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.Status);
    if (t->forced != TransferEnd::Ok) {
        r.End = t->forced;
        r.Error = t->forcedText;
    } else if (code == CURLE_OK) {
        r.End = r.Status >= 400 ? TransferEnd::ErrorStatus : TransferEnd::Ok;
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
        r.End = TransferEnd::TooLarge;
        r.Error = "more than " + std::to_string(t->request.MaxBytes) + " bytes";
    } else {
        r.End = TransferEnd::Failed;
        r.Error = t->errbuf[0] ? std::string(t->errbuf) : curl_easy_strerror(code);
    }
    if (r.End == TransferEnd::ErrorStatus) {
        r.Error = r.StatusLine.empty() ? "HTTP error " + std::to_string(r.Status) : r.StatusLine;
    }
    --g_InFlight;
    auto sink = std::move(t->sink);
    TransferResult result = std::move(r);
    own.reset();  // the handle goes before the sink hears of the end
    sink->OnEnd(result);
}

void Loop::CheckLimits() {
    auto now = Clock::now();
    if (now - m_LastCheck < std::chrono::milliseconds(100)) return;
    m_LastCheck = now;
    std::vector<Transfer*> ended;
    for (auto& [easy, t] : m_Active) {
        const TransferLimits& l = t->request.Limits;
        auto ms = [](Clock::duration d) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
        };
        auto quiet = ms(now - t->lastReceived);
        auto age = ms(now - t->started);
        if (l.StallMs > 0 && quiet >= l.StallMs) {
            t->Force(TransferEnd::Stalled, "the transfer stalled: nothing received for " +
                                               std::to_string(quiet / 1000) + " s");
            ended.push_back(t.get());
        } else if (l.MinBytesPerSecond > 0 && age >= l.SlowGraceMs && age > 0 &&
                   t->result.Received * 1000 / age < l.MinBytesPerSecond) {
            t->Force(TransferEnd::TooSlow,
                     "the transfer is too slow: " + std::to_string(t->result.Received * 1000 / age) +
                         " bytes/s after " + std::to_string(age / 1000) + " s, at least " +
                         std::to_string(l.MinBytesPerSecond) + " needed");
            ended.push_back(t.get());
        }
    }
    for (Transfer* t : ended) End(t, CURLE_ABORTED_BY_CALLBACK);
}

void Loop::Run() {
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        std::vector<TransferEngine::Id> cancels;
        std::vector<std::function<void()>> calls;
        bool stopping;
        {
            std::lock_guard lock(m_Mutex);
            incoming.swap(m_Incoming);
            cancels.swap(m_Cancels);
            calls.swap(m_Calls);
            stopping = m_Stopping;
        }
        if (stopping) {
            for (auto& t : incoming) m_Active.emplace(reinterpret_cast<CURL*>(t.get()), std::move(t));
            // Queued work still runs: what it starts is refused and ends below.
            for (auto& c : calls) c();
            break;
        }
        for (auto& t : incoming) Begin(std::move(t));
        for (auto& c : calls) c();
        for (TransferEngine::Id id : cancels) {
            for (auto& [easy, t] : m_Active) {
                if (t->id != id) continue;
                t->Force(TransferEnd::Cancelled, "cancelled");
                End(t.get(), CURLE_ABORTED_BY_CALLBACK);
                break;
            }
        }
        int running = 0;
        curl_multi_perform(m_Multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_Multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            CURLcode code = msg->data.result;
            if (t) End(t, code);
        }
        CheckLimits();
        curl_multi_poll(m_Multi, nullptr, 0, 250, nullptr);
    }
    // Stopping: whatever is left ends as cancelled, on this thread.
    while (!m_Active.empty()) {
        auto it = m_Active.begin();
        std::unique_ptr<Transfer> t = std::move(it->second);
        m_Active.erase(it);
        if (t->easy) curl_multi_remove_handle(m_Multi, t->easy);
        t->result.End = TransferEnd::Cancelled;
        t->result.Error = "cancelled";
        --g_InFlight;
        auto sink = std::move(t->sink);
        TransferResult r = t->result;
        t.reset();
        sink->OnEnd(r);
    }
    for (;;) {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Calls.empty()) {
                m_Ended = true;  // later work runs on its caller's thread
                return;
            }
            calls.swap(m_Calls);
        }
        for (auto& c : calls) c();
    }
}

void EndNow(std::shared_ptr<TransferSink> sink) {
    TransferResult r;
    r.End = TransferEnd::Cancelled;
    r.Error = "cancelled";
    sink->OnEnd(r);
}

}  // namespace

TransferEngine::Id TransferEngine::Start(TransferRequest request,
                                         std::shared_ptr<TransferSink> sink) {
    Id id = ++g_NextId;
    if (Engine::Engine::IsResetting()) {
        EndNow(std::move(sink));
        return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = std::move(request);
    t->sink = sink;
    ++g_InFlight;
    auto loop = Engine::Runtime::Use<Loop>(Engine::Runtime::Slot::Transfers);
    if (!loop->Add(t)) {
        --g_InFlight;
        EndNow(std::move(sink));
    }
    return id;
}

void TransferEngine::RunOnLoop(std::function<void()> work) {
    if (Engine::Engine::IsResetting()) {
        work();
        return;
    }
    Engine::Runtime::Use<Loop>(Engine::Runtime::Slot::Transfers)->Call(std::move(work));
}

void TransferEngine::Cancel(Id id) {
    if (auto s = Engine::Runtime::Peek(Engine::Runtime::Slot::Transfers))
        static_cast<Loop*>(s.get())->Cancel(id);
}

int TransferEngine::InFlight() {
    return g_InFlight.load();
}

}  // namespace Platform::Net
