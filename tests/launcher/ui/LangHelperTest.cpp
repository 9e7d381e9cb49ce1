// The language choice and the preference store it lives in: stored numbers, non-numbers,
// the missing key and "-1" under each system language; a damaged or unwritable store.
#include <gtest/gtest.h>

#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/engine/Preferences.h"
#include "support/TempFolder.h"
#include "tarnwick/launcher/ui/LangHelper.h"

using namespace GameCode;
using Platform::Engine::Application;
using Platform::Engine::LogCapture;
using Platform::Engine::Preferences;
using Platform::Engine::SystemLanguage;

namespace {

// Sets up a preference store and a system language, asks LangHelper::GetLangIndex for the
// language, then checks both the returned index and what the store holds afterwards. The fixture
// points the persistent data path at a temporary folder and reloads the preferences, so a test
// starts from an empty store. Path, system language and loaded preferences are shared by the whole
// process, which is why the teardown resets them.
class LangHelperTest : public ::testing::Test {
protected:
    void SetUp() override { UseDataFolder(m_Dir.Path()); }
    void TearDown() override {
        // The path is reset before the reload, so the preferences are no longer tied to the
        // temporary folder, which is removed after this method.
        Application::Reset();
        Preferences::Reload();
    }
    // The reload has to follow the change of path: values loaded earlier belong to the old folder
    // and would otherwise answer for the new one.
    void UseDataFolder(const std::filesystem::path& p) {
        Application::SetPersistentDataPath(p);
        Preferences::Reload();
    }
    TestSupport::TempFolder m_Dir;
};

TEST_F(LangHelperTest, StoredIndexStandsWithoutRangeCheck) {
    struct Case {
        const char* stored;
        int index;
    };
    // Blanks around the number and a plus sign are accepted, so " +2\t" gives 2, while trailing
    // letters or a blank after the sign give 0. 2147483648 is one above the int range and gives 0;
    // -2147483648 just fits. The lowest int is written as a subtraction because its digits alone
    // do not fit an int.
    const Case cases[] = {{"5", 5},          {"0", 0},
                          {" +2\t", 2},      {"-7", -7},
                          {"abc", 0},        {"1x", 0},
                          {"", 0},           {"2147483647", 2147483647},
                          {"2147483648", 0}, {"-2147483648", -2147483647 - 1},
                          {"- 1", 0}};
    // This language would give 1, an index no row expects, so asking the system by mistake would
    // show up.
    Application::SetSystemLanguage(SystemLanguage::ChineseSimplified);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Preferences::SetString("Lang", c.stored);
        EXPECT_EQ(LangHelper::GetLangIndex(), c.index);
        EXPECT_EQ(Preferences::GetString("Lang"), c.stored);  // nothing stored
    }
}

TEST_F(LangHelperTest, MissingOrMinusOneAsksTheSystemLanguageAndStoresIt) {
    struct Case {
        SystemLanguage language;
        int index;
    };
    const Case cases[] = {{SystemLanguage::Chinese, 0},
                          {SystemLanguage::ChineseTraditional, 0},
                          {SystemLanguage::ChineseSimplified, 1},
                          {SystemLanguage::English, 2},
                          {SystemLanguage::Other, 2}};
    for (const Case& c : cases) {
        for (bool missing : {true, false}) {
            SCOPED_TRACE(std::to_string(c.index) + (missing ? " missing" : " -1"));
            if (missing)
                Preferences::DeleteKey("Lang");
            else
                Preferences::SetString("Lang", " -1 ");
            Application::SetSystemLanguage(c.language);
            EXPECT_EQ(LangHelper::GetLangIndex(), c.index);
            EXPECT_EQ(Preferences::GetString("Lang"), std::to_string(c.index));
            // From now on the stored index stands, whatever the system says.
            Application::SetSystemLanguage(SystemLanguage::ChineseSimplified);
            // The system language now stands for 1, so a 0 or 2 comes from the store; in the row
            // that expects 1 both agree.
            EXPECT_EQ(LangHelper::GetLangIndex(), c.index);
        }
    }
}

TEST_F(LangHelperTest, StoredChoiceSurvivesInTheDataFolder) {
    Application::SetSystemLanguage(SystemLanguage::English);
    EXPECT_EQ(LangHelper::GetLangIndex(), 2);
    Preferences::Reload();  // as a new process would
    Application::SetSystemLanguage(SystemLanguage::Chinese);
    // Chinese would give 0, so the 2 was read back from the file.
    EXPECT_EQ(LangHelper::GetLangIndex(), 2);
    EXPECT_NE(m_Dir.Read("preferences.json").find("\"Lang\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_Dir.Path() / "preferences.json.tmp"));
}

TEST_F(LangHelperTest, DamagedStoreIsLoggedAndReadAsEmpty) {
    // An unclosed object, an array in place of an object, a number where a string belongs, and raw
    // bytes. The last needs its length given, since it begins with a zero byte and would otherwise
    // be an empty string.
    const std::string damaged[] = {"{\"Lang\":\"1\"", "[1,2]", "{\"Lang\":1}",
                                   std::string("\0\xff\x01", 3)};
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        m_Dir.Write("preferences.json", bytes);
        Preferences::Reload();
        // The capture starts after the reload and still sees the error, so the file is read at the
        // first use of the store.
        LogCapture log;
        Application::SetSystemLanguage(SystemLanguage::ChineseSimplified);
        // A damaged store counts as a missing key, so the system language decides and its index is
        // stored.
        EXPECT_EQ(LangHelper::GetLangIndex(), 1);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("is damaged and is read as empty"), std::string::npos);
        // The write replaced the damaged store with a readable one.
        Preferences::Reload();
        EXPECT_EQ(Preferences::GetString("Lang"), "1");
    }
}

TEST_F(LangHelperTest, UnwritableStoreKeepsTheChoiceInMemory) {
    // The data folder lies below a plain file, so nothing can be written there.
    auto blocker = m_Dir.Write("file", "x");
    UseDataFolder(blocker / "data");
    LogCapture log;
    Application::SetSystemLanguage(SystemLanguage::Chinese);
    EXPECT_EQ(LangHelper::GetLangIndex(), 0);
    // Reading and writing together log one line, and the failed write does not reach the caller as
    // an exception.
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(Preferences::GetString("Lang"), "0");
}

}  // namespace
