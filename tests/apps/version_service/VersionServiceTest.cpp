// The reference version service: what it answers and what it refuses, with a plain HTTP
// client on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include "VersionService.h"
#include "support/TempFolder.h"

namespace {

// The protocol's scramble, written out here once more so the service is checked against an
// implementation of its own.
std::string Xor(std::string s) {
    // Each byte is combined with the number of bytes left, itself included: in a three-byte text
    // the keys are 3, 2, 1, so "abc" becomes "b`b". The length does not change, so a second pass
    // restores the text and one function serves both directions.
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(s[i] ^ static_cast<char>(s.size() - i));
    return s;
}

// Scrambled bytes may be control characters or "&" and "=", which would break a form body
// unencoded. Reading them as unsigned char keeps c >> 4 within 0 to 15; a negative char would
// index in front of the table.
std::string FormValue(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {  // every byte percent-encoded: a valid, different encoder
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

constexpr const char* kVersion = R"({"BundleVersion":12,"PatchVersion":3,"ABUrl":"http://h/ab"})";

// Gives each test its own folder, service and counters, so the counts start at zero.
class VersionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Apps::VersionService::Options o;
        o.VersionFile = m_Dir.Write("version.json", kVersion);
        m_Service = std::make_unique<Apps::VersionService>(o);
        m_Service->Start();
        // No port was set in the options, so Start has to end up with a real one; the client
        // connects to that.
        ASSERT_GT(m_Service->Port(), 0);
    }

    // Uses a new client for each request. The result is false when no response arrived, so the
    // tests assert it before reading the status.
    httplib::Result Post(const std::string& body, const std::string& path = "/get_server_list") {
        httplib::Client client("127.0.0.1", m_Service->Port());
        client.set_read_timeout(10, 0);
        return client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
    }
    httplib::Result PostText(const std::string& plain) {
        return Post("d=" + FormValue(Xor(plain)));
    }

    // Declared before the service so that it is destroyed after it: the service reads its version
    // file from this folder.
    TestSupport::TempFolder m_Dir;
    std::unique_ptr<Apps::VersionService> m_Service;
};

TEST_F(VersionServiceTest, AnswersTheScrambledVersionFile) {
    // The value of s signs the text in front of "&s=".
    auto res = PostText("b=GOOGLE_ANDROID&v=11&s=81b88ccd730f5cd75d6fffb423294900");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Xor(res->body), kVersion);
    // The file is read at every request.
    m_Dir.Write("version.json", R"({"PatchVersion":4})");
    res = PostText("b=GOOGLE_ANDROID&v=11&s=81b88ccd730f5cd75d6fffb423294900");
    ASSERT_TRUE(res);
    EXPECT_EQ(Xor(res->body), R"({"PatchVersion":4})");
    EXPECT_EQ(m_Service->Answered(), 2);
    EXPECT_EQ(m_Service->Refused(), 0);
}

TEST_F(VersionServiceTest, RefusesBadRequests) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* reason;
    };
    auto d = [](const std::string& plain) { return "d=" + FormValue(Xor(plain)); };
    // 400 stands for a body of the wrong shape, 403 for a signature that does not fit, 404 for a
    // target that is not known. The bad signature is the one for v=11 put on a text with v=12. The
    // order of the fields is part of the format, so v before b is malformed, and a number is not
    // accepted as a target.
    const Case cases[] = {
        {"no field d", "x=1", 400, "missing field d"},
        {"empty body", "", 400, "missing field d"},
        {"no signature", d("b=GOOGLE_ANDROID&v=11"), 400, "malformed request"},
        {"bad signature", d("b=GOOGLE_ANDROID&v=12&s=81b88ccd730f5cd75d6fffb423294900"), 403,
         "bad signature"},
        {"not scrambled",
         "d=" + FormValue("b=GOOGLE_ANDROID&v=11&s=81b88ccd730f5cd75d6fffb423294900"), 400,
         "malformed request"},
        {"unknown target", d("b=FOO&v=11&s=98093f4fa19f60b58ee16b2f198a91fd"), 404,
         "unknown build target"},
        {"number target", d("b=9&v=11&s=9fa7c7f5372ecf05dec767083a100651"), 404,
         "unknown build target"},
        {"build not a number", d("b=DEBUG_IOS&v=x&s=102fff176da1fa6d9eb2c22c57474003"), 400,
         "malformed request"},
        {"fields swapped", d("v=11&b=DEBUG_IOS&s=9613063cf316bb697548a4c38c3d1b2d"), 400,
         "malformed request"},
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Post(c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->body, c.reason);
        // Each refusal must raise the counter by exactly one.
        EXPECT_EQ(m_Service->Refused(), ++refused);
    }
    EXPECT_EQ(m_Service->Answered(), 0);
}

TEST_F(VersionServiceTest, UnusableVersionFileIsAServerError) {
    // Signs with the service's own Md5Hex, so these requests are valid and the failure can come
    // only from the version file.
    const std::string good =
        "b=DEBUG_IOS&v=11&s=" + Apps::VersionService::Md5Hex("b=DEBUG_IOS&v=11");
    // Covers text that is not JSON, JSON that is an array instead of an object, and an empty file.
    // One running service meets them in turn, because it reads the file anew for each request.
    for (const char* content : {"not json", "[1,2]", ""}) {
        SCOPED_TRACE(content);
        m_Dir.Write("version.json", content);
        auto res = PostText(good);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 500);
    }
    std::filesystem::remove(m_Dir.Path() / "version.json");
    auto res = PostText(good);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, "version file unreadable");
}

TEST_F(VersionServiceTest, OtherPathsAreNotServed) {
    auto res = Post("d=1", "/other");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // A request to an unknown path gets 404 without being counted as refused.
    EXPECT_EQ(m_Service->Refused(), 0);
}

TEST_F(VersionServiceTest, StopsAndRefusesASecondBindOfTheSamePort) {
    Apps::VersionService::Options o;
    o.Port = m_Service->Port();
    o.VersionFile = m_Dir.Path() / "version.json";
    Apps::VersionService second(o);
    // The taken port is reported by Start; constructing the second service must not throw.
    EXPECT_THROW(second.Start(), std::runtime_error);
    m_Service->Stop();
    // A repeated Stop must do no harm.
    m_Service->Stop();
    // The result is false only if no response came at all; a refusal with an HTTP status would
    // still be true.
    EXPECT_FALSE(httplib::Client("127.0.0.1", o.Port).Post("/get_server_list", "", "text/plain"));
}

}  // namespace
