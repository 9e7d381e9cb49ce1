// The version client: the request's text, signature, scramble and form encoding; every
// failure row (log line and result) against real loopback servers; reading the answer; and
// the whole exchange with the reference version service.
#include <VersionService.h>
#include <gtest/gtest.h>

#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/net/WebForm.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/VersionHelper.h"
#include "support/ConfigResources.h"
#include "support/EngineFixture.h"
#include "support/FrameLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSockets.h"

using namespace GameCode;
using Platform::Engine::Engine;
using Platform::Engine::LogCapture;
using TestSupport::LoopbackHttpServer;

namespace {

// Works on its own copy, so the caller keeps the plain text. The same call scrambles an answer for
// a loopback server and builds the scrambled request that a test expects.
std::string Scrambled(std::string bytes) {
    Apps::VersionService::Scramble(bytes);  // the reference service's own implementation
    return bytes;
}

// Base of the version client tests. The client reads its target and address from GameConfig, which
// is static state, so a test sets them there before it starts a request and TearDown puts them
// back.
class VersionHelperTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The address is only a placeholder that is not contacted: Fetch replaces it with that of
        // the running server. The target matters, since it becomes part of the request's text and
        // thus of its signature.
        UseTarget("GOOGLE_ANDROID", "http://unused");
    }
    void TearDown() override {
        EngineFixture::TearDown();
        // GameConfig outlives the fixture object. Without this reset the next test would start
        // with this one's target, address and server version.
        GameConfig::ResetForTests();
    }
    void UseTarget(const std::string& target, const std::string& url) {
        TestSupport::UseConfig(m_Dir, target, url);
    }

    // Runs GetVersion to its end; the test fails if it does not end within the bound.
    std::optional<Version> Fetch(const std::string& serverUrl) {
        // Must come before GetVersion, which takes its address from GameConfig and has no
        // parameter for it.
        GameConfig::SetServerUrl(serverUrl);
        auto task = VersionHelper::GetVersion();
        // Holds for requests that go out to a server. An operation that ends inside the call, as
        // with an unusable configuration, has to call GetVersion directly instead of using this
        // helper.
        EXPECT_FALSE(task.IsDone()) << "the answer must not arrive inside the call";
        EXPECT_TRUE(TestSupport::RunFramesUntil([&] { return task.IsDone(); }));
        return task.Result();
    }

    // A server whose /get_server_list answers `status` with `body` as it is.
    void Answer(LoopbackHttpServer& server, int status, std::string body) {
        // The handler runs long after Answer has returned, so it captures status and body by
        // value. The body is not scrambled here: a test that wants a readable answer passes it
        // through Scrambled first.
        server.Http().Post("/get_server_list",
                           [status, body](const httplib::Request&, httplib::Response& res) {
                               res.status = status;
                               res.set_content(body, "application/octet-stream");
                           });
    }

    TestSupport::TempFolder m_Dir;
    // Created with the fixture, so it also sees errors logged during SetUp. It gathers lines for
    // the whole test; loops that check one row at a time have to clear it themselves.
    LogCapture m_Log;
};

TEST_F(VersionHelperTest, RequestTextAndSignature) {
    EXPECT_EQ(VersionHelper::GetRequestText(), "b=GOOGLE_ANDROID&v=11");
    EXPECT_EQ(VersionHelper::Sign("b=GOOGLE_ANDROID&v=11"), "81b88ccd730f5cd75d6fffb423294900");
    // A value without a name in the enumeration is written as its number, giving "b=9" where a
    // known target gives its name.
    GameConfig::SetGameBuildTarget(static_cast<BuildTarget>(9));
    EXPECT_EQ(VersionHelper::GetRequestText(), "b=9&v=11");
    EXPECT_EQ(VersionHelper::Sign("b=9&v=11"), "9fa7c7f5372ecf05dec767083a100651");
    EXPECT_EQ(VersionHelper::Sign(""), "d41d8cd98f00b204e9800998ecf8427e");
    // Body lengths per target: text, "&s=" and 32 digits.
    const std::pair<BuildTarget, std::size_t> lengths[] = {{BuildTarget::DEBUG_IOS, 51},
                                                           {BuildTarget::APPLE_IOS, 51},
                                                           {BuildTarget::DEBUG_ANDROID, 55},
                                                           {BuildTarget::GOOGLE_ANDROID, 56}};
    for (auto [target, n] : lengths) {
        GameConfig::SetGameBuildTarget(target);
        // For GOOGLE_ANDROID: 2 for "b=", 14 for the name and 5 for "&v=11" make 21, plus 3 for
        // "&s=" and 32 digits make 56. DEBUG_IOS is five letters shorter, so 51.
        EXPECT_EQ(VersionHelper::GetRequestText().size() + 3 + 32, n) << ToString(target);
    }
}

TEST_F(VersionHelperTest, ScrambleIsItsOwnInverseOnAnyLength) {
    // 300 bytes are more than 256, so the one-byte key has to wrap within the text.
    std::string bytes(300, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    std::string s = bytes;
    VersionHelper::Scramble(s);
    // The positions checked here fit a key of (300 - i) mod 256, 300 being the length: 300 mod 256
    // is 44 at index 0, then 0 at 44, 255 at 45 and 1 at 299.
    EXPECT_EQ(static_cast<unsigned char>(s[0]), static_cast<unsigned char>(bytes[0]) ^ 44);
    EXPECT_EQ(s[44], bytes[44]);  // key 256 mod 256 = 0
    EXPECT_EQ(static_cast<unsigned char>(s[45]), static_cast<unsigned char>(bytes[45]) ^ 255);
    EXPECT_EQ(static_cast<unsigned char>(s[299]), static_cast<unsigned char>(bytes[299]) ^ 1);
    // Client and service each have their own Scramble. They must change together, or neither side
    // can read what the other sends.
    EXPECT_EQ(s, Scrambled(bytes));  // agrees with the reference service
    VersionHelper::Scramble(s);
    EXPECT_EQ(s, bytes);
    // Covers the empty text, both sides of the wrap at 256, and a length that no longer fits in 16
    // bits.
    for (std::size_t n : {0u, 1u, 255u, 256u, 257u, 70000u}) {
        std::string b(n, 'x'), c = b;
        VersionHelper::Scramble(c);
        VersionHelper::Scramble(c);
        EXPECT_EQ(c, b) << n;
    }
}

TEST_F(VersionHelperTest, SendsOneFormFieldToTheServicePath) {
    LoopbackHttpServer server;
    std::string rawBody, contentType, field, path;
    // Registered below /base, so the request arrives only if the client keeps the path that is
    // part of the configured address and appends its own to it.
    server.Http().Post(
        R"(/base/get_server_list)", [&](const httplib::Request& req, httplib::Response& res) {
            rawBody = req.body;
            contentType = req.get_header_value("Content-Type");
            // The server library decodes this value, while rawBody keeps the bytes as sent.
            // Checking both shows that the field can be read back and that its encoding is exactly
            // that of WebForm.
            field = req.get_param_value("d");
            path = req.path;
            res.set_content(Scrambled(R"({"PatchVersion":3})"), "application/octet-stream");
        });
    auto v = Fetch(server.Url("/base"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->PatchVersion, 3);
    EXPECT_EQ(path, "/base/get_server_list");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
    // The signature is the one for the text before "&s=". It is appended first and the whole is
    // scrambled afterwards, so the signature is not readable in the field either.
    const std::string body = "b=GOOGLE_ANDROID&v=11&s=81b88ccd730f5cd75d6fffb423294900";
    EXPECT_EQ(field, Scrambled(body));
    EXPECT_EQ(rawBody, "d=" + Platform::Net::WebForm::EncodeValue(Scrambled(body)));
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(VersionHelperTest, ReadsTheAnswerKeepingAbsentApartFromEmpty) {
    LoopbackHttpServer server;
    // Mixes full and partial data: an unknown key holding an array must be skipped, and the second
    // server has only an Id, so its other fields stay unset.
    Answer(server, 200, Scrambled(R"({"BuildTarget":"GOOGLE_ANDROID","BundleVersion":12,
        "PatchVersion":7,"ABUrl":"","Unknown":[1,2],
        "Servers":[{"Id":1,"Name":"One","Url":"u1","Status":2,"Recommend":1,"Internal":0},{"Id":2}],
        "Notices":[{"Id":5,"Title":"T","Content":"C"}]})"));
    auto v = Fetch(server.Url());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->BuildTarget, "GOOGLE_ANDROID");
    EXPECT_EQ(v->BundleVersion, 12);
    EXPECT_EQ(v->PatchVersion, 7);
    EXPECT_EQ(v->ABUrl, std::optional<std::string>(""));  // present and empty
    EXPECT_EQ(v->ApkUrl, std::nullopt);                   // absent
    ASSERT_EQ(v->Servers.size(), 2u);
    EXPECT_EQ(v->Servers[0].Name, "One");
    EXPECT_EQ(v->Servers[0].Status, 2);
    EXPECT_EQ(v->Servers[1].Id, 2);
    EXPECT_EQ(v->Servers[1].Name, std::nullopt);
    ASSERT_EQ(v->Notices.size(), 1u);
    EXPECT_EQ(v->Notices[0].Content, "C");
}

TEST_F(VersionHelperTest, AnswerWithoutListsHasPresentEmptyLists) {
    LoopbackHttpServer server;
    Answer(server, 200, Scrambled(R"({"BundleVersion":11})"));
    auto v = Fetch(server.Url());
    ASSERT_TRUE(v);
    // Unlike the optional strings, the lists have no absent state: a missing list and an empty one
    // look the same to the caller.
    EXPECT_TRUE(v->Servers.empty());
    EXPECT_TRUE(v->Notices.empty());
    EXPECT_EQ(v->ABUrl, std::nullopt);
}

TEST_F(VersionHelperTest, LargeAnswerAndMalformedUtf8AreRead) {
    // A raw string does not process escapes, so the two malformed bytes come from an ordinary
    // literal with its length given.
    std::string json = R"({"ApkUrl":"bad)" + std::string("\xff\xfe", 2) + R"(","Servers":[)";
    for (int i = 0; i < 5000; ++i)
        json += (i ? "," : "") + std::string(R"({"Id":)") + std::to_string(i) + "}";
    json += "]}";
    LoopbackHttpServer server;
    Answer(server, 200, Scrambled(json));
    auto v = Fetch(server.Url());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Servers.size(), 5000u);
    EXPECT_EQ(v->Servers[4999].Id, 4999);
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. Two bad bytes give two of them, and
    // the rest of the answer is still read.
    EXPECT_EQ(v->ApkUrl, "bad\xEF\xBF\xBD\xEF\xBF\xBD");  // each malformed byte replaced
}

TEST_F(VersionHelperTest, EveryFailureGivesNothingWithItsLogLine) {
    struct Case {
        const char* name;
        int status;
        // Sent exactly as written. Rows about the JSON itself scramble their text, so that the
        // client gets as far as parsing it.
        std::string body;
        std::string logged;  // the expected error line after "URL [address] "; empty: none
    };
    // An error status is logged with its body unchanged, after a line break if there is one. An
    // empty body with status 200 gives no result but is not logged. Plain JSON fails as well,
    // because unscrambling turns it into something unreadable; that row leaves out the parser's
    // detail.
    const Case cases[] = {
        {"error status", 500, "oops", "exception: HTTP/1.1 500 Internal Server Error\noops"},
        {"error status without body", 404, "", "exception: HTTP/1.1 404 Not Found"},
        {"empty body", 200, "", ""},
        {"not JSON", 200, Scrambled("hello"),
         "exception: JSON text could not be read: [json.exception.parse_error.101] parse error at "
         "line 1, column 1: syntax error while parsing value - invalid literal; last read: 'h'"},
        {"not an object", 200, Scrambled("[1]"),
         "exception: JSON value of '(top level)' is array, expected an object"},
        {"unscrambled JSON", 200, R"({"PatchVersion":1})",
         "exception: JSON text could not be read"},
        {"wrong field type", 200, Scrambled(R"({"PatchVersion":"7"})"),
         "exception: JSON value of 'PatchVersion' is string, expected an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log belongs to the fixture, so without this the lines of earlier rows would count
        // against this one.
        m_Log.Clear();
        LoopbackHttpServer server;
        Answer(server, c.status, c.body);
        EXPECT_EQ(Fetch(server.Url()), std::nullopt);
        auto errors = m_Log.Errors();
        if (c.logged.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            const std::string prefix = "URL [" + server.Url(VersionHelper::kPath) + "] " + c.logged;
            // Compares the start only, which lets a row stop before details it does not want to
            // fix, as the unscrambled row does.
            EXPECT_EQ(errors[0].substr(0, prefix.size()), prefix);
        }
    }
}

TEST_F(VersionHelperTest, NoConnectionAndEmptyAddressGiveNothing) {
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(TestSupport::ClosedLoopbackPort());
    // With an empty address the logged URL is just "/get_server_list". It fails through the same
    // path as a refused connection, with one line and no result.
    for (const std::string& url : {refused, std::string()}) {
        SCOPED_TRACE(url);
        m_Log.Clear();
        EXPECT_EQ(Fetch(url), std::nullopt);
        auto errors = m_Log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        const std::string prefix = "URL [" + url + "/get_server_list] exception: ";
        EXPECT_EQ(errors[0].substr(0, prefix.size()), prefix) << errors[0];
    }
}

TEST_F(VersionHelperTest, StalledServerEndsAfterTheFiveSecondTimeOut) {
    TestSupport::StallingListener stalled;
    // The frame bound inside Fetch must outlast the client's own time-out, or the test would fail
    // before the client gives up.
    EXPECT_EQ(Fetch(stalled.Url()), std::nullopt);
    auto errors = m_Log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    const std::string prefix = "URL [" + stalled.Url() + "/get_server_list] exception: ";
    EXPECT_EQ(errors[0].substr(0, prefix.size()), prefix);
    EXPECT_NE(errors[0].find("timed out after 5"), std::string::npos) << errors[0];
}

TEST_F(VersionHelperTest, ResetDuringTheRequestCancelsWithoutALogLine) {
    // A server that does not answer keeps the request open, so that the reset meets it in flight.
    TestSupport::StallingListener stalled;
    GameConfig::SetServerUrl(stalled.Url());
    auto task = VersionHelper::GetVersion();
    Engine::Step();
    Engine::Reset();
    ASSERT_TRUE(task.IsDone());
    // Cancelling throws instead of returning nothing, so a caller can tell a stopped request from
    // a failed one.
    EXPECT_THROW(task.Result(), Platform::Tasks::Cancelled);
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(VersionHelperTest, UnusableConfigurationEndsTheOperationWithItsError) {
    // The names are case-sensitive: the lower-case form is refused. The reset afterwards makes
    // GameConfig read the file again.
    m_Dir.Write("Config/BuildTarget.json", R"({"BuildTarget":"google_android"})");
    GameConfig::ResetForTests();
    // The order matters. The first use of the bad configuration reports the cause, and the
    // GetVersion that follows gets a TypeInitializationError instead.
    EXPECT_THROW((void)GameConfig::ServerUrl(), Tarnwick::Core::ArgumentError);  // first touch
    auto task = VersionHelper::GetVersion();
    // The task is done without a frame having run, since no request was sent.
    ASSERT_TRUE(task.IsDone());
    EXPECT_THROW(task.Result(), Tarnwick::Core::TypeInitializationError);
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(VersionHelperTest, IsNeedUpdateApkComparesBuildNumbers) {
    // This build's number is 11, the "v=11" of the request. Only a greater number asks for an
    // update; an equal, lower or negative one does not.
    for (auto [server, expected] : {std::pair{12, true}, {11, false}, {10, false}, {-1, false}}) {
        Version v;
        v.BundleVersion = server;
        GameConfig::SetServerVersion(v);
        EXPECT_EQ(VersionHelper::IsNeedUpdateApk(), expected) << server;
    }
    GameConfig::SetServerVersion(std::nullopt);
    // Without a server version there is no answer to give, so the call throws rather than
    // returning false.
    EXPECT_THROW(VersionHelper::IsNeedUpdateApk(), Tarnwick::Core::NullReferenceError);
}

// The whole exchange with the reference version service.
class VersionHelperWithServiceTest : public VersionHelperTest {
protected:
    void StartService(const std::string& versionJson, const std::string& basePath = "") {
        Apps::VersionService::Options o;
        // Write returns the path of the file it made. The service reads its record from there, so
        // the file has to exist before the service is created.
        o.VersionFile = m_Dir.Write("version.json", versionJson);
        o.BasePath = basePath;
        m_Service = std::make_unique<Apps::VersionService>(o);
        m_Service->Start();
    }
    void TearDown() override {
        // The service goes first, while the rest of the fixture still stands.
        m_Service.reset();
        VersionHelperTest::TearDown();
    }
    std::unique_ptr<Apps::VersionService> m_Service;
};

TEST_F(VersionHelperWithServiceTest, EveryBuildTargetGetsTheRecord) {
    StartService(R"({"BuildTarget":"GOOGLE_ANDROID","BundleVersion":12,"PatchVersion":4,
                    "ABUrl":"http://cdn/ab","ApkUrl":"https://store/app"})",
                 "/api");
    for (const char* target : {"DEBUG_ANDROID", "DEBUG_IOS", "GOOGLE_ANDROID", "APPLE_IOS"}) {
        SCOPED_TRACE(target);
        // Changes the client's target for this round. The record names GOOGLE_ANDROID, yet the
        // other targets get it too.
        UseTarget(target, m_Service->Url());
        auto v = Fetch(m_Service->Url());
        ASSERT_TRUE(v);
        EXPECT_EQ(v->PatchVersion, 4);
        EXPECT_EQ(v->ApkUrl, "https://store/app");
        GameConfig::SetServerVersion(v);
        EXPECT_TRUE(VersionHelper::IsNeedUpdateApk());
    }
    // One answer per target, so the client also sent no request twice.
    EXPECT_EQ(m_Service->Answered(), 4);
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(VersionHelperWithServiceTest, UnknownBuildTargetIsRefused) {
    StartService(R"({"PatchVersion":4})");
    // The client sends a target it has no name for and leaves the decision to the service, whose
    // refusal text ends up in the log after the status.
    UseTarget("9", m_Service->Url());
    EXPECT_EQ(Fetch(m_Service->Url()), std::nullopt);
    ASSERT_EQ(m_Log.Errors().size(), 1u);
    EXPECT_EQ(m_Log.Errors()[0], "URL [" + m_Service->Url() +
                                     "/get_server_list] exception: HTTP/1.1 404 Not Found\n"
                                     "unknown build target");
    // The counters show that the service itself turned the request down, and not a wrong path.
    EXPECT_EQ(m_Service->Refused(), 1);
    EXPECT_EQ(m_Service->Answered(), 0);
}

}  // namespace
