// The configuration: first-touch load of both resources, the label, the build target, and
// the permanent failure after a failed first load.
#include <gtest/gtest.h>

#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Json.h"
#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "support/TempFolder.h"

using namespace GameCode;
using Platform::Engine::Resources;
using Tarnwick::Core::ArgumentError;
using Tarnwick::Core::ArgumentNullError;
using Tarnwick::Core::NullReferenceError;
using Tarnwick::Core::TypeInitializationError;

namespace {

// Drives the static configuration through resource files written to a temporary folder. The first
// read or write of a setting loads Config/BuildTarget and Config/GameConfig; later accesses use
// the stored values, and LoadConfig reads the files again. If that first load fails, each later
// access fails too, until ResetForTests. Tests therefore write their files first, touch the
// configuration second, and reset between table rows.
class GameConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(m_Dir.Path());
        GameConfig::ResetForTests();
    }
    // The state is static, so a stored failure or a changed bundle version would otherwise leak
    // into the next test of the same process.
    void TearDown() override { GameConfig::ResetForTests(); }

    void WriteTarget(const std::string& json) { m_Dir.Write("Config/BuildTarget.json", json); }
    void WriteGame(const std::string& json) { m_Dir.Write("Config/GameConfig.json", json); }
    void WriteBoth(const std::string& target, const std::string& game) {
        WriteTarget(target);
        WriteGame(game);
    }

    TestSupport::TempFolder m_Dir;
};

TEST_F(GameConfigTest, FirstTouchLoadsBothResources) {
    // The key "Extra" belongs to no setting and is passed over without an error.
    WriteBoth(R"({"BuildTarget":"GOOGLE_ANDROID","ServerUrl":"http://host:1","Extra":5})",
              R"({"RepoVersion":7,"HotUpdate":1,"OnlineAB":1})");
    EXPECT_EQ(GameConfig::GameBuildTarget(), BuildTarget::GOOGLE_ANDROID);
    EXPECT_EQ(GameConfig::ServerUrl(), "http://host:1");
    EXPECT_EQ(GameConfig::RepoVersion(), 7);
    EXPECT_TRUE(GameConfig::IsEnableHotUpdate());
    EXPECT_TRUE(GameConfig::IsOnlineABMode());
    EXPECT_FALSE(GameConfig::IsCodeHotfixed());
    // Neither resource supplies the values from here on; they are the starting values, and a load
    // leaves them alone.
    EXPECT_FALSE(GameConfig::ServerVersion().has_value());
    EXPECT_EQ(GameConfig::BundleVersion(), 11);
    EXPECT_EQ(GameConfig::PlayerSettingBundleVersion(), "1.1");
}

// If the write did not load first, the following read would do so and replace 40 with the 3 from
// the file.
TEST_F(GameConfigTest, AWriteIsAFirstTouchToo) {
    WriteBoth(R"({"BuildTarget":"APPLE_IOS"})", R"({"RepoVersion":3})");
    GameConfig::SetRepoVersion(40);  // loads first, then writes
    EXPECT_EQ(GameConfig::RepoVersion(), 40);
    EXPECT_EQ(GameConfig::GameBuildTarget(), BuildTarget::APPLE_IOS);
}

TEST_F(GameConfigTest, SwitchesAndAddressFollowTheResources) {
    struct Case {
        const char* target;
        const char* game;
        bool hotUpdate;
        bool onlineAB;
        const char* serverUrl;
    };
    // A switch is on for a positive number: 2 turns hot update on, while -5, -1 and an absent key
    // leave the switch off. An absent, null or empty address all read back as an empty string
    // here, because the address starts empty after the reset.
    const Case cases[] = {
        // absent HotUpdate switches hot-loaded code off although it starts on
        {R"({"BuildTarget":"DEBUG_ANDROID"})", R"({"RepoVersion":0,"OnlineAB":1})", false, true,
         ""},
        {R"({"BuildTarget":"DEBUG_ANDROID","ServerUrl":""})", R"({"HotUpdate":2,"OnlineAB":-1})",
         true, false, ""},
        {R"({"BuildTarget":"DEBUG_ANDROID","ServerUrl":null})", R"({})", false, false, ""},
        {R"({"BuildTarget":"DEBUG_ANDROID","ServerUrl":"u"})", R"({"HotUpdate":-5})", false, false,
         "u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.game);
        // Without the reset, each row after the first would still see the values loaded for the
        // first row.
        GameConfig::ResetForTests();
        WriteBoth(c.target, c.game);
        EXPECT_EQ(GameConfig::IsEnableHotUpdate(), c.hotUpdate);
        EXPECT_EQ(GameConfig::IsOnlineABMode(), c.onlineAB);
        EXPECT_EQ(GameConfig::ServerUrl(), c.serverUrl);
    }
}

TEST_F(GameConfigTest, BuildTargetByNameOrNumber) {
    struct Case {
        const char* text;
        int value;
        bool googlePlay;
        bool ads;
    };
    // The text may be a member name or a signed whole number. Blanks around it are dropped: the
    // doubled backslash reaches the file as a JSON escape, which the JSON reader turns into a tab.
    // Numbers without a member, such as 9 and -2, are kept as they are and count neither as a
    // store target nor as one with ads.
    const Case cases[] = {
        {"DEBUG_ANDROID", 1, false, false},
        {"DEBUG_IOS", 2, false, false},
        {"GOOGLE_ANDROID", 3, true, true},
        {" APPLE_IOS\\t", 4, false, true},
        {"3", 3, true, true},
        {"9", 9, false, false},
        {"+4", 4, false, true},
        {"-2", -2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GameConfig::ResetForTests();
        WriteBoth(std::string(R"({"BuildTarget":")") + c.text + "\"}", "{}");
        EXPECT_EQ(static_cast<int>(GameConfig::GameBuildTarget()), c.value);
        EXPECT_EQ(GameConfig::IsGooglePlayTarget(), c.googlePlay);
        EXPECT_EQ(GameConfig::IsEnableAds(), c.ads);
    }
}

// The label is "V ", the split bundle version, a dot, the repo version, the first character of the
// target's text, the patch number if there is one, and F when hotfixed. So repo 0, GOOGLE_ANDROID,
// patch 7 and hotfixed give "V 1.1." + "0" + "G" + "7" + "F".
TEST_F(GameConfigTest, VersionLabel) {
    struct Case {
        const char* target;
        int repo;
        std::optional<int> patch;
        bool hotfixed;
        const char* label;
    };
    // A target without a name contributes the first character of its number: for 9 the label ends
    // in "0" + "9", and for -7 with repo 1 and patch 2 it ends in "1" + "-" + "2". An absent patch
    // adds nothing, whereas patch 0 adds a "0".
    const Case cases[] = {
        {"GOOGLE_ANDROID", 0, std::nullopt, false, "V 1.1.0G"},
        {"GOOGLE_ANDROID", 0, 7, true, "V 1.1.0G7F"},
        {"DEBUG_IOS", 12, std::nullopt, false, "V 1.1.12D"},
        {"DEBUG_IOS", 12, 0, false, "V 1.1.12D0"},
        {"APPLE_IOS", -3, std::nullopt, true, "V 1.1.-3AF"},
        {"9", 0, std::nullopt, false, "V 1.1.09"},
        {"-7", 1, 2, false, "V 1.1.1-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameConfig::ResetForTests();
        WriteBoth(std::string(R"({"BuildTarget":")") + c.target + "\"}",
                  R"({"RepoVersion":)" + std::to_string(c.repo) + "}");
        // The server version is left unset for rows without a patch, since a default Version would
        // be a present value and not an absent one.
        if (c.patch) {
            Version v;
            v.PatchVersion = *c.patch;
            GameConfig::SetServerVersion(v);
        }
        GameConfig::SetIsCodeHotfixed(c.hotfixed);
        EXPECT_EQ(GameConfig::DisplayVersionNumber(), c.label);
    }
}

TEST_F(GameConfigTest, LabelSplitsTheBuildNumberAfterItsFirstDigit) {
    WriteBoth(R"({"BuildTarget":"DEBUG_ANDROID"})", "{}");
    // 105 splits into "1" and "05", and the second part is shown as 5. A one-digit number such as
    // 7 leaves nothing for the second part, so asking for the label throws; setting the number
    // does not.
    GameConfig::SetBundleVersion(105);
    EXPECT_EQ(GameConfig::DisplayVersionNumber(), "V 1.5.0D");
    GameConfig::SetBundleVersion(7);
    EXPECT_THROW(GameConfig::DisplayVersionNumber(), Tarnwick::Core::Error);
}

TEST_F(GameConfigTest, LoadConfigAgainRereadsAndKeepsTheOtherFields) {
    WriteBoth(R"({"BuildTarget":"DEBUG_ANDROID","ServerUrl":"first"})",
              R"({"RepoVersion":1,"HotUpdate":1})");
    // This write is the first touch and loads the first pair of files. It has to come before they
    // are overwritten, or the address "first" would never have been read.
    GameConfig::SetIsCodeHotfixed(true);
    GameConfig::SetBundleVersion(12);
    WriteBoth(R"({"BuildTarget":"APPLE_IOS"})", R"({"RepoVersion":2,"OnlineAB":1})");
    GameConfig::LoadConfig();
    EXPECT_EQ(GameConfig::GameBuildTarget(), BuildTarget::APPLE_IOS);
    EXPECT_EQ(GameConfig::RepoVersion(), 2);
    // A reload treats absent keys differently: HotUpdate is missing from the new file and falls
    // back to off, while a missing ServerUrl leaves the old address in place.
    EXPECT_FALSE(GameConfig::IsEnableHotUpdate());
    EXPECT_TRUE(GameConfig::IsOnlineABMode());
    EXPECT_EQ(GameConfig::ServerUrl(), "first");  // no address in the new resource
    EXPECT_TRUE(GameConfig::IsCodeHotfixed());
    EXPECT_EQ(GameConfig::BundleVersion(), 12);
}

// Runs the first touch and returns its error, rethrown into `check`.
template <class E>
void ExpectFirstTouchFails(const std::string& message) {
    // Only E and types derived from it are caught. An error of another type leaves this function
    // and fails the test as an uncaught exception.
    try {
        (void)GameConfig::GameBuildTarget();
        // FAIL returns from the enclosing function, which is why this helper has to return void.
        FAIL() << "the first touch did not fail";
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), message.c_str());
    }
}

// Each row breaks one resource in its own way and checks the original error on the first touch.
// The files are then made valid, and four different touches must still fail with the wrapping
// error, which carries the first message and the first exception.
TEST_F(GameConfigTest, FailedFirstLoadMakesEveryLaterTouchFail) {
    struct Case {
        const char* name;
        std::optional<std::string> target;  // none: the resource file is absent
        std::optional<std::string> game;
        std::function<void()> expectFirst;
        std::string message;
    };
    // The three makers hide the expected exception type behind a plain std::function, so one table
    // can hold rows with different types. The message is captured by copy because the closure
    // outlives the parameter.
    auto argument = [](const std::string& m) {
        return [m] { ExpectFirstTouchFails<ArgumentError>(m); };
    };
    auto nullref = [](const std::string& m) {
        return [m] { ExpectFirstTouchFails<NullReferenceError>(m); };
    };
    auto json = [](const std::string& m) {
        return [m] { ExpectFirstTouchFails<Platform::Engine::JsonError>(m); };
    };
    const std::string notFound = "Requested value 'google_android' was not found.";
    const std::string noTarget = "Value cannot be null. (Parameter 'value')";
    const std::string emptyTarget =
        "Must specify valid information for parsing in the string. (Parameter 'value')";
    const std::string missing = "Configuration resource Config/BuildTarget is missing.";
    const std::string empty = "Configuration resource Config/GameConfig is empty.";
    const std::string tooBig = "Value '99999999999' is outside the range of BuildTarget.";
    const std::string wrongType = "JSON value of 'RepoVersion' is string, expected an integer";
    // The reader takes the n of "{nope" for the start of null and stops at the o in column 3. The
    // second half of this text is the JSON library's own wording, so a change there breaks this
    // row without any change in the configuration.
    const std::string notJson =
        "JSON text could not be read: [json.exception.parse_error.101] parse error at line 1, "
        "column 3: syntax error while parsing object key - invalid literal; last read: '{no'; "
        "expected string literal";
    // The rows with a bad or missing target pair it with a valid "{}", and the rows with a bad
    // game file have a valid target, so just one resource can be the cause. A target of blanks is
    // reported as empty text, not as an absent value, and a file holding only white space counts
    // as empty.
    const Case cases[] = {
        {"wrong case", R"({"BuildTarget":"google_android"})", "{}", argument(notFound), notFound},
        {"no target", R"({"ServerUrl":"x"})", "{}", argument(noTarget), noTarget},
        {"empty target", R"({"BuildTarget":"  "})", "{}", argument(emptyTarget), emptyTarget},
        {"too big", R"({"BuildTarget":"99999999999"})", "{}", argument(tooBig), tooBig},
        {"missing", std::nullopt, "{}", nullref(missing), missing},
        {"empty", R"({"BuildTarget":"DEBUG_IOS"})", " \n", nullref(empty), empty},
        {"not JSON", "{nope", "{}", json(notJson), notJson},
        {"wrong type", R"({"BuildTarget":"DEBUG_IOS"})", R"({"RepoVersion":"x"})", json(wrongType),
         wrongType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameConfig::ResetForTests();
        // The previous row left valid files behind; without this removal the "missing" row would
        // find one and load successfully.
        std::filesystem::remove_all(m_Dir.Path() / "Config");
        if (c.target) WriteTarget(*c.target);
        if (c.game) WriteGame(*c.game);
        // Nothing may touch the configuration between the reset and this call, or the original
        // error would already have been spent on that touch.
        c.expectFirst();

        // Repair the resources: the load is not tried again.
        WriteBoth(R"({"BuildTarget":"DEBUG_IOS"})", "{}");
        // A read, a write, the computed label and an explicit reload are tried. LoadConfig is
        // itself a touch, so it cannot be used to recover from the failure.
        const std::function<void()> touches[] = {
            [] { (void)GameConfig::ServerUrl(); },
            [] { GameConfig::SetIsCodeHotfixed(true); },
            [] { (void)GameConfig::DisplayVersionNumber(); },
            [] { GameConfig::LoadConfig(); },
        };
        for (const auto& touch : touches) {
            try {
                touch();
                ADD_FAILURE() << "a later touch did not fail";
            } catch (const TypeInitializationError& e) {
                EXPECT_STREQ(e.what(),
                             "The type initializer for 'GameCode.GameConfig' threw an exception.");
                EXPECT_EQ(e.InnerMessage(), c.message);
                // The first error itself travels along.
                try {
                    // rethrow_if_nested returns quietly when no exception is attached, which is
                    // why reaching the next line counts as a failure.
                    std::rethrow_if_nested(e);
                    ADD_FAILURE() << "no nested error";
                } catch (const std::exception& inner) {
                    EXPECT_EQ(inner.what(), c.message);
                }
            }
        }
    }
}

TEST_F(GameConfigTest, BuildTargetParserAndNames) {
    EXPECT_EQ(ToString(BuildTarget::GOOGLE_ANDROID), "GOOGLE_ANDROID");
    // A value without a member name is written as its number, which the parser accepts back.
    EXPECT_EQ(ToString(static_cast<BuildTarget>(9)), "9");
    EXPECT_THROW(ParseBuildTarget(std::nullopt), ArgumentNullError);
    // The whole text has to be a name in exact case or a whole number with at most one sign.
    // "DEBUG_IOS2" starts with a valid name and "3x" with a valid number, yet neither is accepted
    // in part.
    for (const char* bad : {"", "Google_Android", "3x", "+", "-", "+-3", "DEBUG_IOS2", "1.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseBuildTarget(std::string(bad)), ArgumentError);
    }
}

}  // namespace
