// The reference version service: answers POST {base}/get_server_list with the scrambled JSON
// version record read from a file.
//
// A request carries one form field "d": the scrambled text "b={target}&v={build}&s={md5}".
// The service unscrambles it (byte i XOR the low 8 bits of N - i, N the byte count), checks
// that the signature is the MD5 (lower-case hex) of the text before "&s=", that v is a
// decimal number and that b is one of the build targets it serves, and then answers the
// version file's bytes, scrambled the same way (200, application/octet-stream). The file is
// looked at for every request (read again whenever its identity, size or times changed), so
// it can change while the service runs; replace it by renaming a new file over it.
// Refusals, each with a short plain-text reason: no field "d" or a malformed text, 400; a
// wrong signature, 403; an unknown build target, 404; a version file that cannot be read or
// is not a JSON object, 500. A refused request changes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace Apps {

class VersionService {
public:
    struct Options {
        std::string Host = "127.0.0.1";
        int Port = 0;  // 0: a free port, see Port()
        std::filesystem::path VersionFile;
        // Path before "/get_server_list" (e.g. "/v1"); empty for none.
        std::string BasePath;
        std::vector<std::string> BuildTargets = {"DEBUG_ANDROID", "DEBUG_IOS", "GOOGLE_ANDROID",
                                                 "APPLE_IOS"};
        // Requests answered on one connection before it is closed. 1 closes each after its
        // answer, so that Stop never waits for an idle client; a service under load keeps
        // its connections (the program: 1000), and Stop then waits up to IdleSeconds for a
        // connection that is open but quiet.
        int RequestsPerConnection = 1;
        int IdleSeconds = 1;
        // Serving threads, each serving one connection at a time; 0: the HTTP library's
        // default (the processor count).
        int Threads = 0;
    };

    explicit VersionService(Options options);
    ~VersionService();  // stops
    VersionService(const VersionService&) = delete;
    VersionService& operator=(const VersionService&) = delete;

    // Binds and starts serving on a thread of its own; throws std::runtime_error when the
    // address cannot be bound.
    void Start();
    // Stops serving and waits for the serving thread; safe to call more than once.
    void Stop();

    int Port() const { return m_Port; }
    // "http://{host}:{port}{base}": the value for the launcher's ServerUrl.
    std::string Url() const;

    // Requests answered with a version record, and requests refused.
    int Answered() const { return m_Answered; }
    int Refused() const { return m_Refused; }

    // The protocol's scramble (its own inverse) and signature, for clients and tests.
    static void Scramble(std::string& bytes);
    static std::string Md5Hex(const std::string& bytes);

private:
    struct Reply;
    Reply Handle(const std::string* field) const;
    // The scrambled answer for the version file as it is now: read again only when the
    // file's identity, size or times changed since the last read. Empty with `why` set
    // when the file cannot be read or is not a JSON object.
    std::string CurrentAnswer(const char*& why) const;

    // The last answer read, with what identified the file then.
    struct CachedAnswer {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = -1, changed = -1;  // nanoseconds
        std::string scrambled;
        bool settled = false;  // the file had been quiet for a while when it was read
        bool operator==(const CachedAnswer& o) const {
            return device == o.device && inode == o.inode && size == o.size &&
                   modified == o.modified && changed == o.changed;
        }
    };

    Options m_Options;
    std::unique_ptr<httplib::Server> m_Server;
    std::thread m_Thread;
    int m_Port = 0;
    mutable std::atomic<int> m_Answered{0};
    mutable std::atomic<int> m_Refused{0};
    mutable std::mutex m_CacheMutex;
    mutable CachedAnswer m_Cache;
    int m_ListenSocket = -1;
};

}  // namespace Apps
