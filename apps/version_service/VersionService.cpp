#include "VersionService.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace Apps {

// contentType is not owned: Handle fills it with string literals, which outlive every reply.
struct VersionService::Reply {
    int status;
    std::string body;
    const char* contentType;
};

namespace {

constexpr int kListenQueue = 1024;

// One leading sign is allowed: "-5" and "+12" pass, while "", "+" and "1.5" fail. The text is
// never converted to a number, so its length has no limit here.
bool IsDecimal(const std::string& s) {
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

}  // namespace

VersionService::VersionService(Options options) : m_Options(std::move(options)) {}

VersionService::~VersionService() {
    Stop();
}

// The key byte depends on the total length, so both directions must work on the whole text. With
// three bytes the keys are 3, 2, 1, and "abc" becomes "b`b".
void VersionService::Scramble(std::string& bytes) {
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^
                                     static_cast<unsigned char>((n - i) & 0xFF));
}

std::string VersionService::Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    std::string hex;
    // Two hex digits and the terminating zero that snprintf writes.
    char two[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

VersionService::Reply VersionService::Handle(const std::string* field) const {
    auto refuse = [this](int status, const char* why) {
        ++m_Refused;
        return Reply{status, why, "text/plain"};
    };
    if (!field) return refuse(400, "missing field d");
    std::string text = *field;
    Scramble(text);

    auto sigAt = text.rfind("&s=");
    if (sigAt == std::string::npos) return refuse(400, "malformed request");
    std::string signedPart = text.substr(0, sigAt);
    if (Md5Hex(signedPart) != text.substr(sigAt + 3)) return refuse(403, "bad signature");

    // "b=...&v=..." exactly, in this order.
    auto amp = signedPart.find('&');
    if (signedPart.rfind("b=", 0) != 0 || amp == std::string::npos ||
        signedPart.compare(amp, 3, "&v=") != 0)
        return refuse(400, "malformed request");
    std::string target = signedPart.substr(2, amp - 2);
    std::string build = signedPart.substr(amp + 3);
    if (!IsDecimal(build)) return refuse(400, "malformed request");
    bool known = false;
    for (const auto& t : m_Options.BuildTargets) known = known || t == target;
    if (!known) return refuse(404, "unknown build target");

    const char* why = nullptr;
    std::string answer = CurrentAnswer(why);
    if (why) return refuse(500, why);
    ++m_Answered;
    return Reply{200, std::move(answer), "application/octet-stream"};
}

std::string VersionService::CurrentAnswer(const char*& why) const {
    why = nullptr;
    struct stat st {};
    if (::stat(m_Options.VersionFile.c_str(), &st) != 0) {
        why = "version file unreadable";
        return {};
    }
    auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    CachedAnswer now;
    now.device = st.st_dev;
    now.inode = st.st_ino;
    now.size = static_cast<std::uint64_t>(st.st_size);
    now.modified = ns(st.st_mtim);
    now.changed = ns(st.st_ctim);
    {
        std::lock_guard lock(m_CacheMutex);
        if (m_Cache.settled && m_Cache == now) return m_Cache.scrambled;
    }

    std::ifstream in(m_Options.VersionFile, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (!in) {
        why = "version file unreadable";
        return {};
    }
    std::string answer = content.str();
    auto parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        why = "version file is not a JSON object";
        return {};
    }
    Scramble(answer);
    // Kept under what identified the file before it was read: a change while reading
    // makes the next request read it again.
    now.scrambled = answer;
    // File times advance in steps of a clock tick: a file changed within a moment of being
    // read could change again with the same times. Such an answer is read again until the
    // file has been quiet for a second.
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    now.settled = std::max(now.modified, now.changed) + 1000000000 < ns(clock);
    std::lock_guard lock(m_CacheMutex);
    m_Cache = std::move(now);
    return answer;
}

void VersionService::Start() {
    if (m_Server) return;
    m_Server = std::make_unique<httplib::Server>();
    m_Server->set_keep_alive_max_count(
        static_cast<std::size_t>(std::max(1, m_Options.RequestsPerConnection)));
    m_Server->set_keep_alive_timeout(std::max(1, m_Options.IdleSeconds));
    if (m_Options.Threads > 0) {
        const auto threads = static_cast<std::size_t>(m_Options.Threads);
        m_Server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    }
    // Address reuse for quick restarts, but no port sharing: a second service on a port in
    // use must fail to bind instead of splitting the requests with the first.
    m_ListenSocket = -1;
    m_Server->set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // An answer is written in parts (headers, body): without this the second part waits
        // for the client's delayed acknowledgement on a kept connection. Accepted
        // connections take it from the listening socket.
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        m_ListenSocket = sock;
    });
    m_Server->Post(m_Options.BasePath + "/get_server_list",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       std::string field;
                       bool has = req.has_param("d");
                       if (has) field = req.get_param_value("d");
                       Reply r = Handle(has ? &field : nullptr);
                       res.status = r.status;
                       res.set_content(r.body, r.contentType);
                   });
    if (m_Options.Port == 0) {
        m_Port = m_Server->bind_to_any_port(m_Options.Host);
    } else {
        m_Port = m_Server->bind_to_port(m_Options.Host, m_Options.Port) ? m_Options.Port : -1;
    }
    if (m_Port <= 0) {
        m_Server.reset();
        throw std::runtime_error("version service: cannot bind " + m_Options.Host + ":" +
                                 std::to_string(m_Options.Port));
    }
    // The library listens with a queue of 5 connections: clients that connect at once past
    // that wait for a retransmission (a second). Listening again only lengthens the queue.
    if (m_ListenSocket >= 0) ::listen(m_ListenSocket, kListenQueue);
    m_Thread = std::thread([this] { m_Server->listen_after_bind(); });
    // A stop before the serving loop has begun would be missed by the server and leave the
    // thread serving forever, so Start returns only once the loop runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_Server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters: stop makes the serving loop return, join waits for it, and only then may the
// server it runs on be destroyed.
void VersionService::Stop() {
    if (!m_Server) return;
    m_Server->stop();
    if (m_Thread.joinable()) m_Thread.join();
    m_Server.reset();
}

// Uses the bound port, so with Port 0 the result is useful only after Start.
std::string VersionService::Url() const {
    return "http://" + m_Options.Host + ":" + std::to_string(m_Port) + m_Options.BasePath;
}

}  // namespace Apps
