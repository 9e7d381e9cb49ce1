// The HTTP client against real servers on loopback: bodies both ways, error statuses,
// refused connections, time-outs, bad addresses and an engine reset mid-transfer.
#include <gtest/gtest.h>

#include <optional>

#include "tarnwick/platform/engine/Engine.h"
#include "support/EngineFixture.h"
#include "support/FrameLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSockets.h"
#include "tarnwick/platform/net/HttpClient.h"
#include "tarnwick/platform/net/HttpError.h"

using namespace Platform;
using Platform::Net::HttpClient;
using Platform::Net::HttpError;
using Platform::Net::HttpResponse;

namespace {

using LoopbackServer = TestSupport::LoopbackHttpServer;

// What one awaited transfer ended with.
struct Outcome {
    // Set last, on success and on each caught failure, so a loop that waits for it finds the other
    // fields already filled.
    bool done = false;
    // Stays empty when the transfer ends in an exception.
    std::optional<HttpResponse> response;
    std::string errorKind;  // "http", "cancelled", "other"
    std::string message;
    // Stays -1 unless an HttpError arrives. A transport failure reports 0, so "no HttpError" and
    // "no HTTP reply" can be told apart.
    long status = -1;
};

// Runs inside the call up to its first suspension and finishes in a later frame. The task is held
// by value in the coroutine, but the outcome is a reference and must outlive the wait. The
// specific exceptions are caught before std::exception so that they keep their own kind.
Tasks::FireAndForget Await(Tasks::Task<HttpResponse> task, Outcome& out) {
    try {
        out.response = co_await task;
    } catch (const HttpError& e) {
        out.errorKind = "http";
        out.message = e.what();
        out.status = e.Status();
    } catch (const Tasks::Cancelled&) {
        out.errorKind = "cancelled";
    } catch (const std::exception& e) {
        out.errorKind = "other";
        out.message = e.what();
    }
    out.done = true;
}

class HttpClientTest : public TestSupport::EngineFixture {
protected:
    // Steps frames until the transfer behind `out` has ended. One that does not end in time is
    // a failure, and the engine is reset at once: its body, which writes to `out`, unwinds
    // while `out` still exists rather than after the test has let it go.
    static bool RunUntilDone(const Outcome& out) {
        if (TestSupport::RunFramesUntil([&] { return out.done; })) return true;
        Engine::Engine::Reset();
        return false;
    }

    Outcome Post(const std::string& url, const std::string& body, int timeout = 10) {
        Net::HttpRequest r;
        r.Url = url;
        r.ContentType = "application/octet-stream";
        r.Body = body;
        r.TimeoutSeconds = timeout;
        Outcome out;
        Await(HttpClient::Send(r), out);
        EXPECT_FALSE(out.done) << "a transfer must not end inside the call that started it";
        EXPECT_TRUE(RunUntilDone(out));
        return out;
    }
};

TEST_F(HttpClientTest, PostsBytesAndReturnsTheBodyOnTheMainThread) {
    LoopbackServer server;
    std::string seenBody, seenType;
    server.Http().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        seenBody = req.body;
        seenType = req.get_header_value("Content-Type");
        res.set_content(std::string("\0\x01reply\xff", 8), "application/octet-stream");
    });
    bool onMain = false;
    Outcome out;
    Net::WebForm form;
    form.AddField("d", std::string("a b\0", 4));
    [](Tasks::Task<HttpResponse> t, Outcome& o, bool& main) -> Tasks::FireAndForget {
        o.response = co_await t;
        main = Engine::Engine::IsMainThread();
        o.done = true;
    }(HttpClient::PostForm(server.Url("/echo"), form, 5), out, onMain);
    ASSERT_TRUE(RunUntilDone(out));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(seenBody, "d=a%20b%00");
    EXPECT_EQ(seenType, "application/x-www-form-urlencoded");
    EXPECT_EQ(out.response->Status, 200);
    EXPECT_EQ(out.response->Error, "");
    EXPECT_EQ(out.response->Body, std::string("\0\x01reply\xff", 8));
    EXPECT_EQ(HttpClient::InFlight(), 0);
}

TEST_F(HttpClientTest, ErrorStatusCarriesStatusLineAndBody) {
    LoopbackServer server;
    server.Http().Post("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content("try later", "text/plain");
    });
    server.Http().Post("/bare",
                       [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    Outcome out = Post(server.Url("/fail"), "x");
    EXPECT_EQ(out.errorKind, "http");
    EXPECT_EQ(out.status, 503);
    // The message is the status line, a newline and the body. The bare 404 below has no body, and
    // its message has no trailing newline either.
    EXPECT_EQ(out.message, "HTTP/1.1 503 Service Unavailable\ntry later");
    out = Post(server.Url("/bare"), "x");
    EXPECT_EQ(out.errorKind, "http");
    EXPECT_EQ(out.message, "HTTP/1.1 404 Not Found");
}

TEST_F(HttpClientTest, TransportFailuresEndTheWaitWithTheClientsText) {
    struct Case {
        const char* name;
        std::string url;
        const char* fragment;
    };
    // The three fail at different points: nothing listens on the port, the scheme is not HTTP, and
    // the address has no host.
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(TestSupport::ClosedLoopbackPort()) + "/x",
         "Failed to connect"},
        {"not http", "file:///etc/hostname", "Protocol \"file\" not supported"},
        {"no host", "/get_server_list", "URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = Post(c.url, "x");
        EXPECT_EQ(out.errorKind, "http");
        // No HTTP reply was received, so the status is 0 and not the initial -1.
        EXPECT_EQ(out.status, 0);
        EXPECT_NE(out.message.find(c.fragment), std::string::npos) << out.message;
    }
}

TEST_F(HttpClientTest, StalledServerEndsWithTheTimeOut) {
    TestSupport::StallingListener stalled;
    // The one-second limit is what ends this wait.
    Outcome out = Post(stalled.Url() + "/x", "x", 1);
    EXPECT_EQ(out.errorKind, "http");
    EXPECT_NE(out.message.find("timed out"), std::string::npos) << out.message;
}

TEST_F(HttpClientTest, ResetAbortsTransfersInFlight) {
    TestSupport::StallingListener stalled;
    Outcome a, b;
    Net::HttpRequest r;
    r.Url = stalled.Url() + "/x";
    Await(HttpClient::Send(r), a);  // no time-out: only the reset ends it
    Await(HttpClient::Send(r), b);
    // One frame runs with both transfers pending; neither may finish or drop out of the count.
    Engine::Engine::Step();
    EXPECT_EQ(HttpClient::InFlight(), 2);
    Engine::Engine::Reset();
    // No frame runs after the reset, so both waits must have ended inside Reset itself.
    EXPECT_TRUE(a.done);
    EXPECT_TRUE(b.done);
    EXPECT_EQ(a.errorKind, "cancelled");
    EXPECT_EQ(b.errorKind, "cancelled");
    EXPECT_EQ(HttpClient::InFlight(), 0);
}

}  // namespace

namespace {

TEST_F(HttpClientTest, AnErrorCarriesOnlyTheEscapedStartOfItsBody) {
    LoopbackServer server;
    std::string hostile;
    while (hostile.size() < (5u << 20)) hostile += "\x1b[31mFORGED\r\n[Error] line\\\x07";
    server.Http().Post("/fail", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(hostile, "text/plain");
    });
    Outcome out = Post(server.Url("/fail"), "x");
    ASSERT_EQ(out.errorKind, "http");
    EXPECT_EQ(out.status, 500);
    const std::string head = "HTTP/1.1 500 Internal Server Error\n";
    ASSERT_EQ(out.message.compare(0, head.size(), head), 0) << out.message.substr(0, 80);
    std::string shown = out.message.substr(head.size());
    EXPECT_EQ(shown, Net::HttpError::Printable(hostile.substr(0, Net::HttpError::kBodyPrefixBytes)) + "...");
    EXPECT_EQ(shown.compare(0, 40, "\\x1b[31mFORGED\\r\\n[Error] line\\\\\\x07\\x1b"), 0) << shown;
    EXPECT_LE(shown.size(), 4 * Net::HttpError::kBodyPrefixBytes + 3);
    for (char c : shown)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << "a raw control byte";
}

}  // namespace
