// A small HTTP/1.1 file host on loopback written on plain sockets, for the transfer tests
// that need control over the wire: it honours or ignores range requests, cuts an answer off
// after some bytes, trickles, or accepts connections and never answers. It records every
// request (path and Range header) and what it answered.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace AssetsTest {

// One thread accepts connections and each connection gets a thread of its own. m_Mutex guards the
// mode, the request log and the list of open sockets, which these threads share with the test.
class RawFileHost {
public:
    struct Mode {
        bool honourRanges = true;
        std::int64_t cutAfter = -1;   // >= 0: the next answer closes after this many body bytes
        int trickleBytesPerSecond = 0;  // > 0: bodies go out this slowly
        bool dead = false;              // connections are accepted and never answered
    };
    // An entry is logged when its request has been read, with status 0 and no body bytes, and is
    // filled in as the answer goes out. A request met by the dead mode keeps those zeros.
    struct Seen {
        std::string path;
        std::string range;  // the Range header's value, empty without one
        int status = 0;
        std::int64_t bodyBytes = 0;  // body bytes sent
    };

    explicit RawFileHost(std::filesystem::path root) : m_Root(std::move(root)) {
        m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0, so the system picks a free one and hosts can run side by side.
        // getsockname then reads back the number that Url() needs.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_Listen, 64) != 0)
            throw std::runtime_error("cannot listen");
        socklen_t len = sizeof a;
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_Port = ntohs(a.sin_port);
        // Started last, when the socket is listening and the port is known. Clients that connect
        // before the thread runs wait in the listen backlog.
        m_Accept = std::thread([this] { AcceptLoop(); });
    }
    ~RawFileHost() {
        // The order matters. The accept thread ends first, so that no connection or thread is
        // added afterwards. Shutting the sockets down then wakes threads blocked on them, and only
        // then are they joined.
        m_Stop = true;
        m_Accept.join();
        {
            // The lock is released before the joins, because each ending thread needs it in Close.
            std::lock_guard lock(m_Mutex);
            for (int fd : m_Open) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : m_Threads) t.join();
        ::close(m_Listen);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
    // Applies to requests whose headers are read from now on; an answer already under way keeps
    // the copy it took.
    void SetMode(Mode m) {
        std::lock_guard lock(m_Mutex);
        m_Mode = m;
    }
    // Returns a copy, since connection threads may still be writing the log. Paths are stored
    // without their query, so `path` must be given without one; an empty path selects every
    // request.
    std::vector<Seen> Requests(const std::string& path = {}) const {
        std::lock_guard lock(m_Mutex);
        std::vector<Seen> out;
        for (const Seen& s : m_Seen)
            if (path.empty() || s.path == path) out.push_back(s);
        return out;
    }

private:
    void AcceptLoop() {
        while (!m_Stop) {
            pollfd p{m_Listen, POLLIN, 0};
            // The 50 ms limit lets the loop look at m_Stop regularly instead of blocking in accept
            // for good.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(m_Listen, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(m_Mutex);
            // Listed before its thread starts, so that Close finds the socket there however
            // quickly the connection ends.
            m_Open.push_back(fd);
            m_Threads.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Waits for readable bytes; false once stopping or the peer is gone.
    bool Readable(int fd) {
        while (!m_Stop) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 50);
            // A hang-up or an error on the socket also counts as readable; the recv that follows
            // then returns 0 or less and the caller gives up.
            if (r > 0) return true;
            if (r < 0) return false;
        }
        return false;
    }

    bool SendAll(int fd, const char* data, std::size_t n) {
        while (n > 0 && !m_Stop) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error result; otherwise SIGPIPE could end the whole test process.
            ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            data += k;
            n -= static_cast<std::size_t>(k);
        }
        return n == 0;
    }

    void Serve(int fd) {
        // Kept across requests: bytes that arrive after one request's blank line belong to the
        // next request on the same connection.
        std::string in;
        char buf[4096];
        for (;;) {
            Mode mode;
            {
                std::lock_guard lock(m_Mutex);
                mode = m_Mode;
            }
            std::size_t end;
            while ((end = in.find("\r\n\r\n")) == std::string::npos) {
                if (!Readable(fd)) return Close(fd);
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) return Close(fd);
                in.append(buf, static_cast<std::size_t>(n));
            }
            std::string head = in.substr(0, end);
            in.erase(0, end + 4);
            if (!Answer(fd, head)) break;
        }
        Close(fd);
    }

    void Close(int fd) {
        // Removing and closing under one lock keeps the destructor from shutting down a number
        // that the system has already given to another socket.
        std::lock_guard lock(m_Mutex);
        std::erase(m_Open, fd);
        ::close(fd);
    }

    // One request; false when the connection is to close.
    bool Answer(int fd, const std::string& head) {
        Seen seen;
        std::istringstream lines(head);
        std::string method, target, line;
        lines >> method >> target;
        seen.path = target.substr(0, target.find('?'));
        // Reads away the rest of the request line, so the loop below starts at the first header.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Only these two spellings of the header name are recognised. "Range: bytes=4-" is
            // stored as "bytes=4-".
            if (line.size() > 6 && (line.compare(0, 6, "Range:") == 0 ||
                                    line.compare(0, 6, "range:") == 0)) {
                seen.range = line.substr(6);
                while (!seen.range.empty() && seen.range.front() == ' ') seen.range.erase(0, 1);
            }
        }
        Mode mode;
        std::size_t index;
        {
            std::lock_guard lock(m_Mutex);
            mode = m_Mode;
            // Reset in the shared mode only; this answer still uses its own copy. A client that
            // retries after the cut therefore gets an uncut answer.
            m_Mode.cutAfter = -1;  // a cut is for one answer
            // An index is kept, not a reference, because other connections may grow the vector and
            // move its elements.
            index = m_Seen.size();
            m_Seen.push_back(seen);
        }
        // Whatever the client sends is read and dropped until it leaves or the host stops, so the
        // connection stays open but silent.
        if (mode.dead) {
            char buf[256];
            while (Readable(fd) && ::recv(fd, buf, sizeof buf, 0) > 0) {
            }
            return false;
        }
        // The leading slash is dropped because joining an absolute path with operator/ would
        // replace m_Root.
        std::ifstream file(m_Root / seen.path.substr(1), std::ios::binary);
        std::string body;
        if (file) {
            std::stringstream s;
            s << file.rdbuf();
            body = s.str();
        }
        std::string out;
        std::int64_t from = 0;
        if (!file) {
            seen.status = 404;
            out = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        } else if (mode.honourRanges && seen.range.rfind("bytes=", 0) == 0) {
            // stoll stops at the dash, and only the start of the range is used. For a 10-byte
            // file, "bytes=4-" gives "bytes 4-9/10" and a length of 6.
            from = std::stoll(seen.range.substr(6));
            seen.status = 206;
            out = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
                  "-" + std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) +
                  "\r\nContent-Length: " + std::to_string(body.size() - from) + "\r\n\r\n";
        } else {
            seen.status = 200;
            out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        }
        bool ok = SendAll(fd, out.data(), out.size());
        std::string_view rest = std::string_view(body).substr(static_cast<std::size_t>(from));
        if (seen.status == 404) rest = {};
        // The headers have already promised the full length, so a cut body is visibly short to the
        // client. A limit equal to or above the remaining length cuts nothing.
        bool cut = mode.cutAfter >= 0 && static_cast<std::size_t>(mode.cutAfter) < rest.size();
        if (cut) rest = rest.substr(0, static_cast<std::size_t>(mode.cutAfter));
        if (mode.trickleBytesPerSecond > 0) {
            while (ok && !rest.empty() && !m_Stop) {
                // Bodies go out in pieces of up to 16 bytes with a pause after each; at 1600 bytes
                // per second the pause is 10 ms.
                std::size_t n = std::min<std::size_t>(rest.size(), 16);
                ok = SendAll(fd, rest.data(), n);
                seen.bodyBytes += static_cast<std::int64_t>(n);
                std::lock_guard lock(m_Mutex);
                m_Seen[index].status = seen.status;
                rest.remove_prefix(n);
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(1000 * 16 / mode.trickleBytesPerSecond));
            }
        } else if (ok) {
            ok = SendAll(fd, rest.data(), rest.size());
            seen.bodyBytes = static_cast<std::int64_t>(rest.size());
        }
        std::lock_guard lock(m_Mutex);
        m_Seen[index] = seen;
        // After a cut the connection has to close, since the client would otherwise go on waiting
        // for the promised bytes.
        return ok && !cut;
    }

    std::filesystem::path m_Root;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Accept;
    mutable std::mutex m_Mutex;
    Mode m_Mode;
    std::vector<Seen> m_Seen;
    // Sockets still being served; Close takes each one out as it closes it.
    std::vector<int> m_Open;
    // Finished threads stay here until the destructor joins them.
    std::vector<std::thread> m_Threads;
};

}  // namespace AssetsTest
