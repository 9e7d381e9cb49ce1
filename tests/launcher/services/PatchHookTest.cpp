// The operation hooks against real patches: nothing replaced without a patch, the key table
// and the loader resolving through it, what a replacement receives, how its results become
// the operations' results, how its errors reach the caller, and the base-call proxies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/PatchHost.h"
#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/platform/codepatch/PatchRegistry.h"
#include "tarnwick/platform/engine/Engine.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/launcher/flow/PatchGlue.h"
#include "tarnwick/launcher/flow/PatcherFinishState.h"
#include "tarnwick/launcher/flow/PatcherLoadGameDllState.h"
#include "tarnwick/launcher/flow/PlatformHelper.h"
#include "tarnwick/launcher/services/AssetPackageHelper.h"
#include "tarnwick/launcher/services/BuildinFileHelper.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "tarnwick/launcher/services/PatchOperations.h"
#include "tarnwick/launcher/services/VersionHelper.h"
#include "support/EngineFixture.h"
#include "tarnwick/launcher/ui/CustomInputModule.h"
#include "tarnwick/launcher/ui/LangHelper.h"
#include "tarnwick/launcher/ui/PatcherLangTextRes.h"

using namespace Platform::CodePatch;
using GameCode::PatchOperations;
using Platform::Engine::Engine;
using ::testing::HasSubstr;

namespace {

// Loads small scripts as patches and checks that hooked launcher operations run the script
// function in place of their own body. A script names an operation by key or number, the loader
// resolves it through the launcher's key table, and the operation looks for a replacement each
// time it is called. Arguments, results and errors then cross between C++ and the script, and
// base-call proxies let a replacement reach the base class. The error type here is unrelated to
// the patch errors, so a test can tell whether a foreign exception keeps its type.
struct CustomError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class PatchHookTest : public TestSupport::EngineFixture {
protected:
    Values recorded;  // the arguments of the last host.record call

    void SetUp() override {
        EngineFixture::SetUp();
        ClearPatches();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        ClearPatches();
    }

    static void ClearPatches() {
        PatchRegistry::Clear();
        PatchHost::Clear();
        PatchLoader::ResetSettings();
    }

    // Installs the launcher's glue and a host.record function, then loads `source` as the
    // code-patch state does (strict).
    void Load(const std::string& source) {
        // The glue comes first because a strict load resolves keys and checks numbers against the
        // launcher's table. Load may be called several times in one test; clearing earlier patches
        // is left to the caller.
        GameCode::PatchGlue::Install();
        PatchHost::RegisterFunction("record", [this](const Values& args) {
            recorded = args;
            return Values{};
        });
        // The name "HotFix" becomes the prefix of script error positions, as in "HotFix:2: no such
        // scene".
        PatchLoader::Load(source, true, "HotFix");
    }

    template <class F>
    static std::string ErrorOf(F&& f) {
        // Returns the message of a PatchCallError, or an empty string when nothing was thrown.
        // Other exception types pass through, so a test for those has to catch them itself.
        try {
            f();
        } catch (const PatchCallError& e) {
            return e.what();
        }
        return "";
    }
};

}  // namespace

TEST_F(PatchHookTest, WithoutAPatchNothingIsReplacedAndEveryOwnBodyRuns) {
    EXPECT_EQ(PatchRegistry::Length(), 0);
    // Runs past both ends of the table: a negative number or one above the highest operation
    // answers "not patched" instead of failing.
    for (int n = -3; n <= 1000; ++n) ASSERT_FALSE(PatchRegistry::IsPatched(n)) << n;
    EXPECT_EQ(GameCode::PlatformHelper::GetPlatformString(), "Android");
    GameCode::PatcherFinishState finish;
    EXPECT_EQ(finish.LocateScene("StartupScene"), "Assets/Scenes/StartupScene.scene");
    // This is the MD5 digest of "abc" in lower-case hex, the value given by the operation's own
    // body.
    EXPECT_EQ(GameCode::VersionHelper::Sign("abc"), "900150983cd24fb0d6963f7d28e17f72");
    GameCode::PatcherLangTextRes::Section section{"Patcher", {"zero"}};
    EXPECT_EQ(section[0], "zero");
    // The section holds one text, so index 0 finds it and index 4 falls back to the section name,
    // an underscore and the index.
    EXPECT_EQ(section[4], "Patcher_4");
}

TEST_F(PatchHookTest, KeyTableHoldsEachHookedOperationOnceWithinItsRange) {
    EXPECT_EQ(PatchOperations::Table.size(), 108u);
    EXPECT_EQ(PatchOperations::MaxNumber, 160);
    const std::regex format("^(GameCode-)?[A-Za-z]+(-[A-Za-z]+)*-[A-Za-z_]+[0-9]+$");
    std::set<std::string> keys;
    int last = -1;
    for (const auto& op : PatchOperations::Table) {
        EXPECT_GT(op.Number, last) << op.Key;
        EXPECT_LE(op.Number, PatchOperations::MaxNumber) << op.Key;
        EXPECT_TRUE(std::regex_match(std::string(op.Key), format)) << op.Key;
        EXPECT_TRUE(keys.insert(std::string(op.Key)).second) << op.Key;
        EXPECT_EQ(PatchOperations::KeyOf(op.Number), op.Key);
        last = op.Number;
    }
    EXPECT_FALSE(PatchOperations::KeyOf(99).has_value());
    EXPECT_FALSE(PatchOperations::Find("GameCode-PlatformHelper-GetPlatformString1").has_value());
}

TEST_F(PatchHookTest, ExampleKeysResolveToTheirFixedNumbers) {
    struct Case {
        const char* key;
        int number;
    };
    // Scripts may use the bare numbers, so these pairs are a contract with them: renumbering an
    // operation would send an existing patch to the wrong one.
    const Case cases[] = {
        {"GameQueryServices-Query0", 0},
        {"GameCode-PlatformHelper-GetPlatformString0", 20},
        {"GameCode-PatcherLoadAOTMetaState-Enter0", 97},
        {"GameCode-PatcherLoadAOTMetaState-LoadAOTMeta0", 98},
        {"GameCode-PatcherLoadAOTMetaState-LocateAotMeta0", 100},
        {"GameCode-PatcherLoadGameDllState-Enter0", 102},
        {"GameCode-PatcherLoadGameDllState-LoadGameDll0", 103},
        {"GameCode-PatcherLoadGameDllState-LocateDll0", 105},
        {"GameCode-PatcherLoadHotFixDllState-Enter0", 107},
        {"GameCode-PatcherLoadHotFixDllState-LoadHotFixDll0", 108},
        {"GameCode-PatcherLoadHotFixDllState-LocateDll0", 110},
    };
    const auto keys = PatchOperations::Keys();  // what the loader is given
    // Each round clears the earlier patch before loading, so the list of patched numbers can be
    // compared with exactly one entry. at() throws for a key that is absent, which ends the test
    // there.
    for (const Case& c : cases) {
        EXPECT_EQ(keys.at(c.key), c.number) << c.key;
        // a patch naming the operation by key replaces exactly that number
        PatchRegistry::Clear();
        Load(std::string("return { [\"") + c.key + "\"] = function() end }");
        EXPECT_EQ(PatchRegistry::PatchedNumbers(), std::vector<int>{c.number}) << c.key;
    }
}

TEST_F(PatchHookTest, StrictLoadRefusesKeysAndNumbersThatThisBuildDoesNotHook) {
    auto refusal = [&](const std::string& source) {
        try {
            Load(source);
        } catch (const PatchLoadError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_THAT(refusal(R"(return { ["GameCode-PlatformHelper-GetPlatform0"] = function() end })"),
                HasSubstr("unknown operation key 'GameCode-PlatformHelper-GetPlatform0'"));
    // the request text and the signature are a format and a digest: no hook, no key
    EXPECT_THAT(refusal(R"(return { ["GameCode-VersionHelper-Sign0"] = function() end })"),
                HasSubstr("unknown operation key 'GameCode-VersionHelper-Sign0'"));
    // 99 lies between hooked numbers but belongs to a body, which carries no hook
    EXPECT_THAT(refusal("return { [99] = function() end }"),
                HasSubstr("operation 99 is not a hooked operation of this build"));
    EXPECT_EQ(PatchRegistry::Length(), 0);
}

TEST_F(PatchHookTest, AReplacementGetsTheObjectFirstThenTheArguments) {
    Load(R"(return {
        [105] = function(self, name) host.record(self, name) return "Other/" .. name end,
        ["GameCode-BuildinFileHelper-FileExists0"] = function(...) host.record(...) return true end,
    })");
    auto state = std::make_shared<GameCode::PatcherLoadGameDllState>();
    EXPECT_EQ(state->LocateDll("Game"), "Other/Game");
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].AsObject(),
              (ObjectHandle{state.get(), "GameCode.PatcherLoadGameDllState"}));
    EXPECT_EQ(recorded[1].AsString(), "Game");
    // a static operation hands over its parameters only
    EXPECT_TRUE(GameCode::BuildinFileHelper::FileExists("DefaultPackage", "none.bundle", "0"));
    EXPECT_EQ(recorded, (Values{"DefaultPackage", "none.bundle", "0"}));
    // the table is asked at every call: without the patch the own body is back
    PatchRegistry::Clear();
    EXPECT_EQ(state->LocateDll("Game"), "Assets/HotFix/Code/Android/Game.bytes");
}

TEST_F(PatchHookTest, ResultsBecomeTheOperationsResultTypes) {
    // Covers the accepted conversions: 7.0 fits an integer because it has no fraction, 2 becomes a
    // float, 1 becomes the enumerator Buttons, two results fill a vector, and nil stands for an
    // absent pointer or text. The script also keeps the section it was handed in a local, to
    // return it from another operation later.
    Load(R"(
        local section
        return {
            ["GameCode-GameConfig-get_IsEnableAds0"] = function() return true end,
            ["GameCode-LangHelper-GetLangIndex0"] = function() return 7.0 end,
            ["GameCode-CustomInputModule-get_repeatDelay0"] = function() return 2 end,
            ["GameCode-CustomInputModule-get_inputMode0"] = function() return 1 end,
            ["GameCode-CustomInputModule-GetRawMoveVector0"] = function() return 0.5, -1 end,
            ["GameCode-CustomInputModule-GetCurrentFocusedObject0"] = function() return nil end,
            ["GameCode-PatcherLangTextRes-Section-get_Item0"] = function(self, i)
                section = self
                return "text " .. i
            end,
            ["GameCode-PatcherLangTextRes-get_Item0"] = function(self) return section end,
            ["GameCode-PatcherLangTextRes-LoadText0"] = function() return nil end,
            ["GameCode-VersionHelper-Scramble0"] = function(bytes) return bytes:upper() end,
        })");
    EXPECT_TRUE(GameCode::GameConfig::IsEnableAds());
    EXPECT_EQ(GameCode::LangHelper::GetLangIndex(), 7);
    // The module is made through a game object and AddComponent, so it exists as a component of
    // the engine before its hooked operations are called.
    auto* module =
        Platform::Engine::GameObject::Create("Input")->AddComponent<GameCode::CustomInputModule>();
    EXPECT_EQ(module->repeatDelay(), 2.0f);
    EXPECT_EQ(module->inputMode(), GameCode::CustomInputModule::InputMode::Buttons);
    EXPECT_EQ(module->GetRawMoveVector(), (Platform::Input::Vector2{0.5f, -1.0f}));
    EXPECT_EQ(module->GetCurrentFocusedObject(), nullptr);
    // a pointer result: a handle of exactly that class the patch was handed
    GameCode::PatcherLangTextRes::Section section{"Patcher", {}};
    // Has to run before the lookup on texts: this call is what stores the section in the script's
    // local. In the other order that lookup would return nil.
    EXPECT_EQ(section[3], "text 3");
    GameCode::PatcherLangTextRes texts;
    // The addresses are compared, which shows that the handle leads back to the same object and
    // not to a copy.
    EXPECT_EQ(texts[GameCode::PatcherTextResEnum::Patcher], &section);
    EXPECT_EQ(GameCode::PatcherLangTextRes::LoadText(nullptr), std::nullopt);
    // a parameter changed in place takes the returned content
    std::string bytes = "abc";
    // The operation returns nothing to C++; what the script returns is written back into the
    // argument, so "abc" becomes "ABC".
    GameCode::VersionHelper::Scramble(bytes);
    EXPECT_EQ(bytes, "ABC");
}

TEST_F(PatchHookTest, ResultsThatDoNotFitAreErrorsNamingTheOperation) {
    // Each function returns something the operation cannot use. The value 1 is not taken for true,
    // an object of the wrong class is not taken for a section, and 2^40 has no fraction but is too
    // large for the enumeration's integer.
    Load(R"(return {
        ["GameCode-LangHelper-GetLangIndex0"] = function() return "one" end,
        ["GameCode-PlatformHelper-GetPlatformString0"] = function() end,
        ["GameCode-GameConfig-get_IsEnableAds0"] = function() return 1 end,
        ["GameCode-PatcherLangTextRes-get_Item1"] = function(self) return self end,
        ["GameCode-PatcherLangTextRes-LoadText0"] = function() return 1 end,
        ["GameCode-CustomInputModule-get_inputMode0"] = function() return 2^40 end,
    })");
    auto* module =
        Platform::Engine::GameObject::Create("Input")->AddComponent<GameCode::CustomInputModule>();
    GameCode::PatcherLangTextRes texts;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Each message gives the number, the key, what was returned and what was expected. texts[0] is
    // indexed by an integer and reaches get_Item1, while an index of the enumeration type goes to
    // get_Item0, so the two overloads are separate operations.
    const Case cases[] = {
        {[] { GameCode::LangHelper::GetLangIndex(); },
         "operation 17 (GameCode-LangHelper-GetLangIndex0) returned a string where an integer "
         "is expected"},
        {[] { GameCode::PlatformHelper::GetPlatformString(); },
         "operation 20 (GameCode-PlatformHelper-GetPlatformString0) returned nil where a string "
         "is expected"},
        {[] { GameCode::GameConfig::IsEnableAds(); },
         "operation 15 (GameCode-GameConfig-get_IsEnableAds0) returned an integer where a "
         "boolean is expected"},
        {[&] { (void)texts[0]; },
         "operation 57 (GameCode-PatcherLangTextRes-get_Item1) returned an object where nil or "
         "a GameCode.PatcherLangTextRes.Section is expected"},
        {[] { GameCode::PatcherLangTextRes::LoadText(nullptr); },
         "operation 55 (GameCode-PatcherLangTextRes-LoadText0) returned an integer where nil "
         "is expected"},
        {[&] { module->inputMode(); },
         "operation 60 (GameCode-CustomInputModule-get_inputMode0) returned 1099511627776.000000 "
         "where an integer within the result's range is expected"},
    };
    // A call that raised no error yields an empty string here and therefore fails the comparison.
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);
}

TEST_F(PatchHookTest, AnErrorOfAReplacementReachesTheCallerAsItWasRaised) {
    // The exception starts in C++, passes through the script that called the host function, and
    // must come out on the other side as the same type.
    PatchHost::RegisterFunction("fail",
                                [](const Values&) -> Values { throw CustomError("host failed"); });
    Load(R"(return {
        ["GameCode-PatcherFinishState-LocateScene0"] = function() error("no such scene") end,
        ["GameCode-PlatformHelper-GetPlatformString0"] = function() host.fail() end,
        ["GameCode-AssetPackageHelper-UpdateManifest0"] = function() error("offline") end,
        ["GameCode-VersionHelper-GetVersion0"] = function() return nil end,
        ["GameCode-AssetPackageHelper-InitializeOfflinePackage0"] = function(package)
            host.record(package)
        end,
    })");
    GameCode::PatcherFinishState finish;
    EXPECT_EQ(ErrorOf([&] { finish.LocateScene("StartupScene"); }), "HotFix:2: no such scene");
    // ErrorOf would not help here, as CustomError is not a PatchCallError and would pass straight
    // through it.
    EXPECT_THROW(GameCode::PlatformHelper::GetPlatformString(), CustomError);

    // an operation that returns a task: the replacement ran inside the call, and its result
    // or its error ends the task
    auto manifest = GameCode::AssetPackageHelper::UpdateManifest();
    ASSERT_TRUE(manifest.IsFaulted());
    EXPECT_EQ(ErrorOf([&] { manifest.Result(); }), "HotFix:4: offline");
    auto version = GameCode::VersionHelper::GetVersion();
    // The task is finished without any waiting or engine frame, and the nil result becomes an
    // absent version.
    ASSERT_TRUE(version.IsDone() && !version.IsFaulted());
    EXPECT_EQ(version.Result(), std::nullopt);
    auto offline = GameCode::AssetPackageHelper::InitializeOfflinePackage(nullptr);
    EXPECT_TRUE(offline.IsDone() && !offline.IsFaulted());
    // A single nil is expected, not an empty list: the null argument still takes its place in the
    // call.
    EXPECT_EQ(recorded, Values{Value()});  // a null package crosses as nil
}

TEST_F(PatchHookTest, ProxiesReachTheBaseOperationOnALiveObjectOnly) {
    // The replacement asks the base class through the host proxy and turns the answer round. The
    // proxy must go directly to the base operation; if it went through the hook, the replacement
    // would call itself without end.
    Load(R"(return {
        ["GameCode-CustomInputModule-ShouldActivateModule0"] = function(self)
            return not host["GameCode-CustomInputModule-BaseShouldActivateModule"](self)
        end,
    })");
    // The proxies are registered by the glue that Load installs, whether or not the loaded script
    // uses them.
    for (const char* proxy :
         {"GameCode-PatcherInitState-BaseEnter", "GameCode-PatcherGetVersionState-BaseEnter",
          "GameCode-PatcherVersionReadyState-BaseEnter",
          "GameCode-PatcherUpdateManifestState-BaseEnter",
          "GameCode-PatcherLoadHotFixDllState-BaseEnter",
          "GameCode-PatcherLoadAOTMetaState-BaseEnter",
          "GameCode-PatcherLoadGameDllState-BaseEnter", "GameCode-PatcherDownloadState-BaseEnter",
          "GameCode-PatcherSimulateDownloadState-BaseEnter",
          "GameCode-PatcherFinishState-BaseEnter", "GameCode-PatcherWaitChoiceState-BaseEnter",
          "GameCode-Patcher-BaseClaimInstance", "GameCode-CustomInputModule-BaseUpdateModule",
          "GameCode-CustomInputModule-BaseShouldActivateModule",
          "GameCode-CustomInputModule-BaseActivateModule",
          "GameCode-CustomInputModule-BaseDeactivateModule"})
        EXPECT_TRUE(PatchHost::HasFunction(proxy)) << proxy;

    auto* object = Platform::Engine::GameObject::Create("Input");
    auto* module = object->AddComponent<GameCode::CustomInputModule>();
    // the base test is "active and enabled"; the replacement answers the opposite
    EXPECT_FALSE(module->ShouldActivateModule());
    object->SetActive(false);
    EXPECT_TRUE(module->ShouldActivateModule());

    // Calls the proxy straight from C++ with chosen arguments, which allows argument lists that no
    // replacement would normally pass on.
    auto proxy = PatchHost::FindFunction("GameCode-CustomInputModule-BaseShouldActivateModule");
    // Built while the module is alive, so it keeps the right class name and address after the
    // module is destroyed.
    ObjectHandle handle{module, "GameCode.CustomInputModule"};
    // Catches the general PatchError and returns its text; an empty string means that the proxy
    // accepted the arguments.
    auto refusal = [&](const Values& args) {
        try {
            proxy(args);
        } catch (const PatchError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // The text "module" is a plain string and not an object handle, so the argument is refused by
    // its kind before any object is looked at.
    EXPECT_EQ(refusal({"module"}),
              "host function 'GameCode-CustomInputModule-BaseShouldActivateModule' needs a "
              "GameCode.CustomInputModule as its first argument");
    // After this line both pointers dangle and must not be used from C++. The handle still carries
    // the old address, and the proxy has to recognise that the module is gone.
    Platform::Engine::GameObject::DestroyImmediate(object);
    EXPECT_EQ(refusal({handle}),
              "host function 'GameCode-CustomInputModule-BaseShouldActivateModule' was handed a "
              "GameCode.CustomInputModule that no longer exists");
    // a state must be the current state of the launcher's machine (there is none here)
    auto state = std::make_shared<GameCode::PatcherLoadGameDllState>();
    // The state object is alive and its class is right, so the refusal rests solely on its not
    // being the machine's current state.
    EXPECT_THROW(PatchHost::FindFunction("GameCode-PatcherLoadGameDllState-BaseEnter")(
                     {ObjectHandle{state.get(), "GameCode.PatcherLoadGameDllState"}}),
                 PatchError);
}
