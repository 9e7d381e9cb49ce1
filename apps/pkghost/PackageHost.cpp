/*
 * Serves a folder over HTTP from a background thread and can make its answers fail, stall or
 * change on request. Start() and SetDown(false) both go through Listen(), which binds on the
 * caller's thread and then hands the accept loop to the worker. Serve() records each request and
 * sets up a provider that streams the file piece by piece. One mutex guards the switches, the
 * counters and the stopping flag, which the server's threads share with the callers.
 */
#include "PackageHost.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace Tarnwick::Tools {

PackageHost::PackageHost(fs::path root) : m_Root(std::move(root)) {}

PackageHost::~PackageHost() {
    Stop();
}

std::string PackageHost::BaseUrl() const {
    return "http://" + m_Host + ":" + std::to_string(m_Port);
}

bool PackageHost::Start(const std::string& host, int port) {
    m_Host = host;
    {
        std::lock_guard lock(m_Mutex);
        // An earlier Stop() leaves the flag set, and while it is set the provider ends every
        // answer.
        m_Stopping = false;
    }
    return Listen(host, port);
}

bool PackageHost::Listen(const std::string& host, int port) {
    auto server = std::make_unique<httplib::Server>();
    server->Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        Serve(req.path, req.target, &res);
    });
    int bound =
        port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return false;
    // Stored even when port 0 was asked for, so BaseUrl() shows the real port and SetDown(false)
    // can bind the same one again.
    m_Port = bound;
    m_Server = std::move(server);
    httplib::Server* s = m_Server.get();
    // The raw pointer stays valid because Stop() joins the thread before it destroys the server.
    // The host must not be running here: assigning to a joinable std::thread terminates the
    // program.
    m_Thread = std::thread([s] { s->listen_after_bind(); });
    // A stop before the loop runs would be lost (the loop would then wait in accept for
    // ever): return only once it runs. Bounded; it takes microseconds.
    for (int i = 0; i < 5000 && !s->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s->is_running();
}

void PackageHost::Stop() {
    {
        std::lock_guard lock(m_Mutex);
        // Set before the wake-up, so stalled answers see it and end; the join below would
        // otherwise be held up by them.
        m_Stopping = true;
    }
    m_StallWake.notify_all();
    if (m_Server) m_Server->stop();
    if (m_Thread.joinable()) m_Thread.join();
    // An empty pointer is also how SetDown() knows that the host is down.
    m_Server.reset();
}

bool PackageHost::SetDown(bool down) {
    if (down) {
        Stop();
        return true;
    }
    if (m_Server) return true;
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = false;
    }
    return Listen(m_Host, m_Port);
}

void PackageHost::SetStall(bool on) {
    {
        std::lock_guard lock(m_Mutex);
        m_Stall = on;
    }
    m_StallWake.notify_all();
}

void PackageHost::FailFile(const std::string& path) {
    std::lock_guard lock(m_Mutex);
    // Request paths begin with a slash and the caller's path does not, so it is added for the
    // lookup in Serve().
    m_Fail.insert("/" + path);
}

void PackageHost::CorruptFile(const std::string& path) {
    std::lock_guard lock(m_Mutex);
    m_Corrupt.insert("/" + path);
}

void PackageHost::ClearFaults() {
    {
        std::lock_guard lock(m_Mutex);
        m_Fail.clear();
        m_Corrupt.clear();
        // Only the faults are reset; request counts and last targets stay.
        m_Stall = false;
    }
    m_StallWake.notify_all();
}

int PackageHost::RequestCount(const std::string& path) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Requests.find(path);
    return it == m_Requests.end() ? 0 : it->second;
}

int PackageHost::TotalRequests() const {
    std::lock_guard lock(m_Mutex);
    return m_Total;
}

std::string PackageHost::LastTarget(const std::string& path) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Targets.find(path);
    return it == m_Targets.end() ? std::string() : it->second;
}

void PackageHost::Serve(const std::string& path, const std::string& target, void* response) {
    auto& res = *static_cast<httplib::Response*>(response);
    bool fail, corrupt;
    {
        std::lock_guard lock(m_Mutex);
        ++m_Requests[path];
        ++m_Total;
        m_Targets[path] = target;
        // Both faults are fixed here for the whole answer, while the stall switch is read again
        // for each piece.
        fail = m_Fail.count(path) > 0;
        corrupt = m_Corrupt.count(path) > 0;
    }
    // Only paths below the root, without "..": nothing outside the folder is served.
    fs::path rel = fs::path(path).relative_path();
    // A request for "/" has no relative part and gets 404.
    bool safe = !rel.empty();
    for (const auto& part : rel)
        if (part == ".." || part == ".") safe = false;
    fs::path file = m_Root / rel;
    std::error_code ec;
    if (fail || !safe || !fs::is_regular_file(file, ec)) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    auto size = static_cast<std::size_t>(fs::file_size(file, ec));
    // Shared because the provider outlives this call and must keep the stream open until the
    // answer ends.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    res.set_content_provider(
        size, "application/octet-stream",
        [this, in, size, corrupt](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // What a stalled answer still sends before it waits.
            std::size_t head = std::min<std::size_t>(size / 2, 1024);
            bool stalled = false;
            {
                std::unique_lock lock(m_Mutex);
                // Waits only once the head is out: a 10000-byte file sends min(5000, 1024) = 1024
                // bytes first, a 600-byte file 300. The wait releases the mutex, and its 50 ms
                // limit lets a client that has gone away be noticed.
                while (m_Stall && !m_Stopping && offset >= head) {
                    m_StallWake.wait_for(lock, std::chrono::milliseconds(50));
                    if (!sink.is_writable()) return false;
                }
                if (m_Stopping) return false;
                stalled = m_Stall;
            }
            std::size_t n = std::min<std::size_t>(length, 1 << 16);
            // Still stalled here means offset < head, so the subtraction cannot wrap.
            if (stalled) n = std::min(n, head - offset);
            std::vector<char> buf(n);
            in->seekg(static_cast<std::streamoff>(offset));
            in->read(buf.data(), static_cast<std::streamsize>(n));
            auto got = static_cast<std::size_t>(in->gcount());
            if (got == 0) return false;
            // Only the piece that holds the middle byte is changed. For 200000 bytes that is byte
            // 100000; in a piece of 65536 bytes starting at 65536 it has index 34464.
            if (corrupt && offset <= size / 2 && size / 2 < offset + got)
                buf[size / 2 - offset] ^= 0x5a;
            return sink.write(buf.data(), got);
        });
}

}  // namespace Tarnwick::Tools
