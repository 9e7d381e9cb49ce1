// A small HTTP host for package folders on loopback: serves the files below its root (GET,
// streamed from disk). Usable in-process (tests, the launcher's embedded default) and as
// the pkghost program. Switches let tests make it misbehave: stall every answer after part
// of its body, answer 404 for a file, corrupt a file's bytes, or go down and come back up on
// the same port. Thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace Tarnwick::Tools {

class PackageHost {
public:
    explicit PackageHost(std::filesystem::path root);
    ~PackageHost();
    PackageHost(const PackageHost&) = delete;
    PackageHost& operator=(const PackageHost&) = delete;

    // Listens on `host`:`port` (0: a free port) and serves in a thread of its own. False
    // when it cannot listen.
    bool Start(const std::string& host = "127.0.0.1", int port = 0);
    // Stops serving and joins; stalled answers end. Safe to call twice.
    void Stop();
    int Port() const { return m_Port; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;

    // ---- switches for tests ----
    // Stalled: each file answer sends its headers and part of its body, then nothing more
    // until the switch goes off or the host stops.
    void SetStall(bool on);
    // Answers 404 for the file (a path below the root, e.g. "DefaultPackage.version").
    void FailFile(const std::string& path);
    // Serves the file with one byte changed in its middle (same length).
    void CorruptFile(const std::string& path);
    void ClearFaults();
    // Down: stops listening (connections are refused); up: listens again on the same port.
    bool SetDown(bool down);

    // Requests received for a path ("/DefaultPackage.version", without the query).
    int RequestCount(const std::string& path) const;
    int TotalRequests() const;
    // The full target ("/x.version?123") of the last request for a path.
    std::string LastTarget(const std::string& path) const;

private:
    bool Listen(const std::string& host, int port);
    void Serve(const std::string& path, const std::string& target, void* response);

    std::filesystem::path m_Root;
    std::string m_Host = "127.0.0.1";
    int m_Port = 0;
    std::unique_ptr<httplib::Server> m_Server;
    std::thread m_Thread;

    mutable std::mutex m_Mutex;
    std::condition_variable m_StallWake;
    bool m_Stall = false;
    bool m_Stopping = false;
    std::set<std::string> m_Fail;
    std::set<std::string> m_Corrupt;
    std::map<std::string, int> m_Requests;
    std::map<std::string, std::string> m_Targets;
    int m_Total = 0;
};

}  // namespace Tarnwick::Tools
