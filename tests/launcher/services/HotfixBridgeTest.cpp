// The bridge list and its adapters: the 22 types in order, patch functions handed out as
// callbacks of listed shapes, an enumerator that runs patch code, and errors on the way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tarnwick/platform/codepatch/PatchErrors.h"
#include "tarnwick/platform/codepatch/PatchHost.h"
#include "tarnwick/platform/codepatch/PatchLoader.h"
#include "tarnwick/platform/codepatch/PatchRegistry.h"
#include "tarnwick/launcher/services/HotfixBridge.h"

namespace GameCode {
// Checks the list of types that patch code may cross and the adapters that turn script functions
// into C++ callbacks of those types. The probe gives the tests read access to the list itself. The
// fixture loads a small script whose functions sit under numbers from 1000 up; a test fetches one
// by number, adapts it to a listed type and calls it like any C++ callback. What the script was
// handed comes back through host.record, while results and errors return through the callback.
struct HotfixBridgeProbe {
    static const std::vector<Tarnwick::Core::Type>& List() { return HotfixBridge::bridge; }
};
}  // namespace GameCode

using namespace Platform::CodePatch;
using GameCode::HotfixBridge;
using GameCode::PatchFunction;
using Tarnwick::Core::Type;

namespace {

// Patches, host functions and loader settings are process-wide, so the fixture clears them on both
// sides of a test and loads the script afresh, which also puts the script's count back to 0.
class HotfixBridgeTest : public ::testing::Test {
protected:
    // Holds one argument list per call, in call order, so a test can make several calls and check
    // them together afterwards.
    std::vector<Values> recorded;

    void SetUp() override {
        Reset();
        // The function captures this fixture by pointer; TearDown clears the host so that it
        // cannot be called after the fixture is gone.
        PatchHost::RegisterFunction("record", [this](const Values& args) {
            recorded.push_back(args);
            return Values{};
        });
        // Helper functions under free numbers; loaded without the launcher's key table.
        PatchLoader::Load(R"(
            local count = 0
            return {
                [1000] = function(...) host.record(...) end,
                [1001] = function(text) return #text > 3 end,
                [1002] = function(a, b) if a < b then return -1 elseif a > b then return 1 end return 0 end,
                [1003] = function() return "not a boolean" end,
                [1004] = function() error("callback failed") end,
                [1005] = function() return "made by the patch" end,
                -- an enumerator over 10, 20, 30; its state is the bound start value
                [1010] = function(start) count = count + 1 return count <= 3 end,
                [1011] = function(start) return start + 10 * count end,
                [1012] = function(start) count = 0 end,
            })",
                          false, "Bridge");
    }
    void TearDown() override { Reset(); }

    static void Reset() {
        PatchRegistry::Clear();
        PatchHost::Clear();
        PatchLoader::ResetSettings();
    }

    // Looks the function up at the moment of the call, so the script must be loaded by then. A
    // bound value is passed ahead of the callback's own arguments; with the empty default nothing
    // is put in front, as the single recorded 42 of function 1000 shows.
    static PatchFunction Function(int number, Value bound = Value()) {
        return PatchFunction(PatchRegistry::GetPatch(number), std::move(bound));
    }
};

}  // namespace

TEST_F(HotfixBridgeTest, ListNamesTheTwentyTwoTypesInOrder) {
    using Platform::UI::UIActionOf;
    // Position matters here: the comparison is made index by index, so inserting or swapping
    // entries fails even when the set of types stays the same.
    const std::vector<Type> expected = {
        Type::Of<GameCode::IEnumerator>(),
        Type::Of<std::function<std::any()>>(),
        Type::Of<std::function<std::any(const std::any&)>>(),
        Type::Of<std::function<bool(const std::string&)>>(),
        Type::Of<std::function<void()>>(),
        Type::Of<std::function<void(const std::any&)>>(),
        Type::Of<std::function<void(const std::shared_ptr<Tarnwick::Core::EventArgs>&)>>(),
        Type::Of<std::function<void(std::int32_t)>>(),
        Type::Of<std::function<void(std::int64_t)>>(),
        Type::Of<std::function<void(bool)>>(),
        Type::Of<std::function<void(const std::string&)>>(),
        Type::Of<std::function<void(float)>>(),
        Type::Of<std::function<void(Platform::Input::PointerEventData&)>>(),
        Type::Of<std::function<void(Platform::Engine::Scene, Platform::Engine::LoadSceneMode)>>(),
        Type::Of<std::function<void(Platform::Engine::Scene)>>(),
        Type::Of<UIActionOf<std::any>>(),
        Type::Of<UIActionOf<std::int32_t>>(),
        Type::Of<UIActionOf<bool>>(),
        Type::Of<UIActionOf<float>>(),
        Type::Of<UIActionOf<std::string>>(),
        Type::Of<UIActionOf<std::int64_t>>(),
        Type::Of<std::function<int(const std::any&, const std::any&)>>(),
    };
    const auto& list = GameCode::HotfixBridgeProbe::List();
    // Stops the test on a wrong size, since the loop below indexes the list up to the expected
    // length.
    ASSERT_EQ(list.size(), 22u);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(list[i], expected[i]) << "entry " << i + 1 << ": " << list[i].FullName();
    std::set<std::string> names;
    for (const Type& t : list) names.insert(t.FullName());
    EXPECT_EQ(names.size(), 22u);  // 16 to 21 are a type of their own, not std::function
    EXPECT_EQ(list[0].FullName(), "GameCode.IEnumerator");
    static_assert(Platform::CodePatch::IsBridgeList<HotfixBridge>);
    // float is listed but double is not; a signature that is merely convertible does not count as
    // listed. The check runs at compile time.
    static_assert(!HotfixBridge::IsListed<std::function<void(double)>>);
}

TEST_F(HotfixBridgeTest, PatchFunctionsBecomeCallbacksOfTheListedShapes) {
    // Function 1000 takes any number of arguments and records them unchanged, so this one function
    // can serve callbacks of different shapes.
    auto onInt = HotfixBridge::Adapt<std::function<void(std::int32_t)>>(Function(1000));
    onInt(42);
    auto onScene = HotfixBridge::Adapt<
        std::function<void(Platform::Engine::Scene, Platform::Engine::LoadSceneMode)>>(
        Function(1000, Value("bound")));
    onScene(Platform::Engine::Scene{"StartupScene"}, Platform::Engine::LoadSceneMode::Additive);
    auto onArgs =
        HotfixBridge::Adapt<std::function<void(const std::shared_ptr<Tarnwick::Core::EventArgs>&)>>(
            Function(1000));
    // The handle recorded for this object is compared by address further down, so the shared
    // pointer is kept in a local until then.
    auto args = Tarnwick::Core::MakeEventArgs(0.5f);
    onArgs(args);
    auto onToggle = HotfixBridge::Adapt<Platform::UI::UIActionOf<bool>>(Function(1000));
    onToggle(true);
    auto onObject = HotfixBridge::Adapt<std::function<void(const std::any&)>>(Function(1000));
    onObject(std::any(std::string("text")));
    ASSERT_EQ(recorded.size(), 5u);
    EXPECT_EQ(recorded[0], Values{42});
    EXPECT_EQ(recorded[1][0], Value("bound"));  // the bound object comes first
    // The scene crosses as an object handle with its type name, whereas the enumeration next to it
    // crosses as a plain integer.
    EXPECT_EQ(recorded[1][1].AsObject().TypeName, "Platform.Engine.Scene");
    EXPECT_EQ(recorded[1][2], Value(1));  // LoadSceneMode::Additive
    EXPECT_EQ(recorded[2][0].AsObject(), (ObjectHandle{args.get(), "Tarnwick.Core.EventArgs"}));
    EXPECT_EQ(recorded[3], Values{true});
    EXPECT_EQ(recorded[4], Values{"text"});

    // The script tests for more than 3 characters: "longer" has 6 and passes, "abc" has exactly 3
    // and does not.
    auto isLong = HotfixBridge::Adapt<std::function<bool(const std::string&)>>(Function(1001));
    EXPECT_TRUE(isLong("longer"));
    EXPECT_FALSE(isLong("abc"));
    auto make = HotfixBridge::Adapt<std::function<std::any()>>(Function(1005));
    // A script string arrives in the std::any as std::string; any_cast to another type would
    // throw.
    EXPECT_EQ(std::any_cast<std::string>(make()), "made by the patch");
    // a comparison written in the patch sorts C++ values
    auto compare =
        HotfixBridge::Adapt<std::function<int(const std::any&, const std::any&)>>(Function(1002));
    std::vector<std::any> values = {3, 1, 2};
    // std::sort needs a strict order. The script returns 0 for equal values, and the "less than 0"
    // test turns that into false, as required. The input 3, 1, 2 becomes 1, 2, 3.
    std::sort(values.begin(), values.end(),
              [&](const std::any& a, const std::any& b) { return compare(a, b) < 0; });
    EXPECT_EQ(std::any_cast<int>(values[0]), 1);
    EXPECT_EQ(std::any_cast<int>(values[2]), 3);
}

TEST_F(HotfixBridgeTest, AnEnumeratorRunsPatchCodeForEachOperation) {
    // The three functions serve MoveNext, Current and Reset in that order, each with 0 bound as
    // its start value. MoveNext raises count to 1, 2 and 3 and answers true, with Current giving 0
    // + 10 * count; at 4 it answers false. The second pass begins at 5 and ends at once, until
    // Reset sets count to 0.
    auto enumerator =
        HotfixBridge::Enumerator(Function(1010, 0), Function(1011, 0), Function(1012, 0));
    auto collect = [&] {
        // Integers from the script come back as 64-bit values, so the cast must name std::int64_t
        // and not int.
        std::vector<std::int64_t> items;
        while (enumerator->MoveNext())
            items.push_back(std::any_cast<std::int64_t>(enumerator->Current()));
        return items;
    };
    EXPECT_EQ(collect(), (std::vector<std::int64_t>{10, 20, 30}));
    EXPECT_TRUE(collect().empty());  // ended until Reset
    enumerator->Reset();
    EXPECT_EQ(collect(), (std::vector<std::int64_t>{10, 20, 30}));
}

TEST_F(HotfixBridgeTest, ErrorsOfPatchCodeReachTheCallbacksCaller) {
    // Adapting succeeds even though function 1003 returns a string; the result type is checked
    // when the callback returns, not when it is made.
    auto wrong = HotfixBridge::Adapt<std::function<bool(const std::string&)>>(Function(1003));
    try {
        wrong("x");
        ADD_FAILURE() << "no error";
    } catch (const PatchCallError& e) {
        EXPECT_STREQ(e.what(), "patch function 1003 returned a string where a boolean is expected");
    }
    auto failing = HotfixBridge::Adapt<Platform::UI::UIActionOf<float>>(Function(1004));
    try {
        failing(1.0f);
        ADD_FAILURE() << "no error";
    } catch (const PatchCallError& e) {
        EXPECT_STREQ(e.what(), "Bridge:8: callback failed");
    }
    // a value that cannot cross is refused before the patch runs
    auto onObject = HotfixBridge::Adapt<std::function<void(const std::any&)>>(Function(1000));
    EXPECT_THROW(onObject(std::any(std::vector<int>{1})), PatchCallError);
    // An empty record shows that the refusal came before the script function ran, not from its
    // result.
    EXPECT_TRUE(recorded.empty());
}
