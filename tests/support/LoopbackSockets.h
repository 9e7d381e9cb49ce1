// Loopback endpoints that misbehave on purpose: a listener that accepts connections into its
// backlog but never answers (a stalled server), and a port where nothing listens.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace TestSupport {

namespace internal {
inline int BindLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}
}  // namespace internal

// Listens on 127.0.0.1 and never accepts: a client connects and then waits forever.
class StallingListener {
public:
    StallingListener() {
        m_Fd = internal::BindLoopback(m_Port);
        ::listen(m_Fd, 16);
    }
    ~StallingListener() { ::close(m_Fd); }
    StallingListener(const StallingListener&) = delete;
    StallingListener& operator=(const StallingListener&) = delete;

    int Port() const { return m_Port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port); }

private:
    int m_Fd = -1;
    int m_Port = 0;
};

// A loopback port that was free a moment ago and has no listener: connecting is refused.
inline int ClosedLoopbackPort() {
    int port = 0;
    int fd = internal::BindLoopback(port);
    ::close(fd);
    return port;
}

}  // namespace TestSupport
