// An HTTP server for one test (cpp-httplib) on a free 127.0.0.1 port, serving on its own
// thread and stopped at the end of the test. Connections serve one request each, so stopping
// never waits for an idle keep-alive connection. Link cpp-httplib to use it.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace TestSupport {

class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        m_Server.set_keep_alive_max_count(1);
        // Bound and listening once this returns; requests queue until the thread serves them.
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        // stop() before the serving loop has begun would be missed, so wait for it (bounded).
        for (int i = 0; i < 10000 && !m_Server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHttpServer() {
        m_Server.stop();
        m_Thread.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    httplib::Server& Http() { return m_Server; }
    int Port() const { return m_Port; }
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }

private:
    httplib::Server m_Server;
    int m_Port = 0;
    std::thread m_Thread;
};

}  // namespace TestSupport
