// The built-in file index: built once from the "BuildinFileManifest" resource, names
// compared exactly, the global CRC switch, and the forwarding query.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tarnwick/platform/assets/BuildinFiles.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/services/BuildinFileDefine.h"
#include "tarnwick/launcher/services/BuildinFileHelper.h"
#include "tarnwick/launcher/services/GameQueryServices.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using GameCode::BuildinFileHelper;

namespace {

class BuildinFileHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Engine::Resources::SetRoot(root);
        BuildinFileHelper::ResetForTests();
        GameQueryServices::CompareFileCRC = false;
    }
    void TearDown() override {
        BuildinFileHelper::ResetForTests();
        GameQueryServices::CompareFileCRC = false;
    }
    void Manifest(const std::string& entries) {
        std::ofstream(root / "BuildinFileManifest.json")
            << R"({"BuildinFiles":[)" << entries << "]}";
    }
    static std::string Entry(const char* package, const char* file, const char* crc) {
        return std::string(R"({"PackageName":")") + package + R"(","FileName":")" + file +
               R"(","FileCRC32":")" + crc + R"("})";
    }
    TestSupport::TempFolder temp;
    fs::path root = temp.Path();
};

}  // namespace

TEST_F(BuildinFileHelperTest, AnswersByPackageAndExactFileName) {
    Manifest(Entry("P", "a.bytes", "0000abcd") + "," + Entry("Q", "a.bytes", "11112222") + "," +
             Entry("P", "b.bytes", "33334444"));
    // The same file name lives separately under P and Q, while b.bytes is known to P alone. A
    // different case or a trailing blank in either name is enough for a miss.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"P", "a.bytes", true},  {"Q", "a.bytes", true},   {"R", "a.bytes", false},
        {"P", "b.bytes", true},  {"Q", "b.bytes", false},  {"P", "A.bytes", false},
        {"p", "a.bytes", false}, {"P", "a.bytes ", false}, {"", "", false},
    };
    // The CRC text matches no entry; hits are still expected because SetUp turned the comparison
    // off.
    for (auto [package, file, expected] : cases)
        EXPECT_EQ(BuildinFileHelper::FileExists(package, file, "anything"), expected)
            << package << "/" << file;
}

TEST_F(BuildinFileHelperTest, TheGlobalSwitchComparesCrcTextsExactly) {
    Manifest(Entry("P", "a.bytes", "0000abcd"));
    EXPECT_TRUE(BuildinFileHelper::FileExists("P", "a.bytes", "ffffffff")) << "switch off";
    // The switch is read at each query: the index built by the line above changes its answer
    // without a rebuild.
    GameQueryServices::CompareFileCRC = true;
    EXPECT_TRUE(BuildinFileHelper::FileExists("P", "a.bytes", "0000abcd"));
    EXPECT_FALSE(BuildinFileHelper::FileExists("P", "a.bytes", "ffffffff"));
    EXPECT_FALSE(BuildinFileHelper::FileExists("P", "a.bytes", "0000ABCD")) << "case matters";
    // A CRC that belongs to another entry does not help a name that is not listed.
    EXPECT_FALSE(BuildinFileHelper::FileExists("P", "b.bytes", "0000abcd"));
}

TEST_F(BuildinFileHelperTest, AnEmptyListAnswersFalse) {
    Manifest("");
    EXPECT_FALSE(BuildinFileHelper::FileExists("P", "a.bytes", ""));
}

TEST_F(BuildinFileHelperTest, TheIndexIsBuiltOnceAndAMissingManifestIsAskedForOnce) {
    EXPECT_FALSE(BuildinFileHelper::FileExists("P", "a.bytes", ""));
    // The manifest appears later: not read again, for this process.
    Manifest(Entry("P", "a.bytes", "0000abcd"));
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(BuildinFileHelper::FileExists("P", "a.bytes", ""));
    // Init after a query finds the index already built, even though it is empty, and does not look
    // for the file again.
    BuildinFileHelper::Init();
    EXPECT_FALSE(BuildinFileHelper::FileExists("P", "a.bytes", ""));
}

TEST_F(BuildinFileHelperTest, AQueryBeforeInitAnswersAsAfterIt) {
    Manifest(Entry("P", "a.bytes", "0000abcd"));
    bool lazy = BuildinFileHelper::FileExists("P", "a.bytes", "");
    // Without this reset, Init would keep the index of the lazy query and the test would compare
    // one build with itself.
    BuildinFileHelper::ResetForTests();
    BuildinFileHelper::Init();
    EXPECT_EQ(BuildinFileHelper::FileExists("P", "a.bytes", ""), lazy);
    EXPECT_TRUE(lazy);
}

// The third entry repeats P with a.bytes and throws. By then P and Q each hold a.bytes; the fourth
// entry, c.bytes, is never reached. The same file name in Q is no duplicate, since keys are per
// package.
TEST_F(BuildinFileHelperTest, AFileListedTwiceInOnePackageStopsTheBuildThere) {
    Manifest(Entry("P", "a.bytes", "1") + "," + Entry("Q", "a.bytes", "2") + "," +
             Entry("P", "a.bytes", "3") + "," + Entry("P", "c.bytes", "4"));
    try {
        BuildinFileHelper::FileExists("P", "a.bytes", "");
        ADD_FAILURE() << "no error";
    } catch (const Tarnwick::Core::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "An item with the same key has already been added. Key: a.bytes");
    }
    // The entries read before it stay; the build is not tried again.
    EXPECT_TRUE(BuildinFileHelper::FileExists("P", "a.bytes", ""));
    EXPECT_TRUE(BuildinFileHelper::FileExists("Q", "a.bytes", ""));
    EXPECT_FALSE(BuildinFileHelper::FileExists("P", "c.bytes", ""));
}

TEST_F(BuildinFileHelperTest, TheGlobalQueryForwardsToTheIndex) {
    Manifest(Entry("P", "a.bytes", "0000abcd"));
    GameQueryServices query;
    EXPECT_TRUE(query.Query("P", "a.bytes", "x"));
    EXPECT_FALSE(query.Query("P", "z.bytes", "x"));
    // The CRC "x" was ignored in the first query and now fails against "0000abcd", so the
    // forwarding passes on the third argument as well.
    GameQueryServices::CompareFileCRC = true;
    EXPECT_FALSE(query.Query("P", "a.bytes", "x"));
}

TEST_F(BuildinFileHelperTest, TheRootFolderIsTheManagersOwn) {
    EXPECT_STREQ(GameCode::BuildinFileDefine::RootFolderName, Platform::Assets::BuildinFolderName);
}
