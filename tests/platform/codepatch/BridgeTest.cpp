// The value bridge between patch code and the application: values both ways, object handles,
// host functions that patches call, and how errors cross in each direction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PatchFixture.h"

using namespace Platform::CodePatch;

using BridgeTest = PatchFixture;

namespace {

// A type the bridge cannot know, so catching it proves that the exception itself crossed and not a
// copy of its message.
struct CustomError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

TEST_F(BridgeTest, ValuesKeepTheirKindAcrossARoundTrip) {
    PatchLoader::Load(
        "return { [1] = function(...) return ... end, [2] = function(...) return math.type(...) "
        "end }",
        true);
    int object = 0;
    const Values values = {
        Value(),    Value(true), Value(false),  Value(-7),
        Value(2.5), Value(""),   Value("a\0b"), Value(ObjectHandle{&object, "Game.Thing"})};
    // Nil is the first of the eight values, so arguments and results must be counted; code that
    // stopped at the first nil would return nothing.
    EXPECT_EQ(PatchRegistry::GetPatch(1).Invoke(values), values);
    // Lua keeps integers and floats apart, so 3 and 3.0 must not merge on the way in.
    EXPECT_EQ(PatchRegistry::GetPatch(2).CallOne(3).AsString(), "integer");
    EXPECT_EQ(PatchRegistry::GetPatch(2).CallOne(3.0).AsString(), "float");
    // No arguments come back as no results, not as one nil.
    EXPECT_TRUE(PatchRegistry::GetPatch(1).Call().empty());
}

TEST_F(BridgeTest, ValueAccessorsRefuseTheWrongKind) {
    EXPECT_THROW(Value("x").AsInteger(), PatchError);
    EXPECT_THROW(Value(1).AsString(), PatchError);
    EXPECT_THROW(Value().AsBool(), PatchError);
    EXPECT_THROW(Value(1.5).AsInteger(), PatchError);
    // A float converts when it holds a whole number exactly: 3.0 gives 3, while 1.5 above is
    // refused.
    EXPECT_EQ(Value(3.0).AsInteger(), 3);
    EXPECT_EQ(Value(3).AsNumber(), 3.0);
    // A null object is nil whatever type name it carries, so a patch can test for it with `==
    // nil`.
    EXPECT_TRUE(Value(ObjectHandle{nullptr, "T"}).IsNil());
    // Checks the wording only; that the call throws at all is covered by the first check.
    try {
        Value("x").AsInteger();
    } catch (const PatchError& e) {
        EXPECT_STREQ(e.what(), "value is a string, not an integer");
    }
}

TEST_F(BridgeTest, AnObjectIsOneLuaValueAndShowsItsTypeName) {
    // `seen` outlives the call that sets it, so operation 2 can compare an object from a later
    // call with it. The pattern keeps the text of tostring up to the first colon, which is the
    // type name.
    PatchLoader::Load(R"(
        local seen
        return {
            [1] = function(self) seen = self end,
            [2] = function(self, other) return self == seen, self == other, tostring(self):match("^[^:]+") end,
        })",
                      true);
    int a = 0;
    int b = 0;
    PatchRegistry::GetPatch(1).Call(ObjectHandle{&a, "GameCode.PatcherInitState"});
    // Two handles to `a` must be equal in Lua, while `b` differs although its type name is the
    // same: identity follows the address.
    Values r = PatchRegistry::GetPatch(2).Call(ObjectHandle{&a, "GameCode.PatcherInitState"},
                                               ObjectHandle{&b, "GameCode.PatcherInitState"});
    EXPECT_EQ(r, (Values{true, false, "GameCode.PatcherInitState"}));
}

TEST_F(BridgeTest, APatchCallsRegisteredHostFunctions) {
    Values received;
    PatchHost::RegisterFunction("GameCode-PlatformHelper-GetPlatformString0",
                                [](const Values&) { return Values{"Android"}; });
    PatchHost::RegisterFunction("record", [&](const Values& args) {
        received = args;
        return Values{};
    });
    // The first name holds hyphens, so it cannot be written as host.name and needs the index form.
    // Operation 21 runs only after `later` is registered below, so its first result is true only
    // if the lookup happens at the call.
    PatchLoader::Load(R"(
        return {
            [20] = function()
                host.record(1, "two", nil, false)
                return host["GameCode-PlatformHelper-GetPlatformString0"]() .. "!"
            end,
            [21] = function() return host.later ~= nil, host.missing == nil end,
        })",
                      true);
    EXPECT_EQ(PatchRegistry::GetPatch(20).CallOne().AsString(), "Android!");
    // The nil in the middle keeps its place, so the host function sees four arguments.
    EXPECT_EQ(received, (Values{1, "two", Value(), false}));
    // names are looked up at each call: a function registered after the load is visible
    PatchHost::RegisterFunction("later", [](const Values&) { return Values{}; });
    EXPECT_EQ(PatchRegistry::GetPatch(21).Call(), (Values{true, true}));
}

TEST_F(BridgeTest, AnExceptionOfAHostFunctionReachesTheCallerUnchanged) {
    PatchHost::RegisterFunction("original",
                                [](const Values&) -> Values { throw CustomError("body failed"); });
    PatchLoader::Load(R"(
        return {
            [1] = function() host.original() end,
            [2] = function() local ok, err = pcall(host.original) return ok, tostring(err) end,
        })",
                      true);
    // The inner handler checks the message and throws again, because EXPECT_THROW checks the type
    // but gives no access to the exception.
    EXPECT_THROW(
        {
            try {
                PatchRegistry::GetPatch(1).Call();
            } catch (const CustomError& e) {
                EXPECT_STREQ(e.what(), "body failed");
                throw;
            }
        },
        CustomError);
    // patch code that catches it sees the message
    EXPECT_EQ(PatchRegistry::GetPatch(2).Call(), (Values{false, "body failed"}));
}

TEST_F(BridgeTest, ALuaErrorBecomesAPatchCallErrorWithTheLuaMessage) {
    PatchLoader::Load(R"(return {
        [1] = function() error("replacement failed") end,
        [2] = function() local t = nil return t.x end,
        [3] = function() error({}) end,
        [4] = function() return {} end,
        [5] = function() return 1, print end,
    })",
                      true, "HotFix");
    struct Case {
        int number;
        const char* message;
    };
    // The last two fail on the way out, after the Lua code has finished normally. The message
    // counts results from 1, so `1, print` is refused at result 2.
    const Case cases[] = {
        {1, "HotFix:2: replacement failed"},
        {2, "HotFix:3: attempt to index a nil value (local 't')"},
        {3, "(error object is a table value)"},
        {4, "operation 4 returned a table as result 1, which cannot cross to C++"},
        {5, "operation 5 returned a function as result 2, which cannot cross to C++"},
    };
    for (const Case& c : cases) EXPECT_EQ(CallError(c.number), c.message) << c.number;
}

TEST_F(BridgeTest, HostFunctionsRefuseArgumentsThatCannotCrossAndUnknownNames) {
    bool called = false;
    PatchHost::RegisterFunction("f", [&](const Values&) {
        called = true;
        return Values{};
    });
    PatchLoader::Load(R"(return {
        [1] = function() host.f(1, {}) end,
        [2] = function() local f = host.f return f end,
    })",
                      true);
    EXPECT_EQ(CallError(),
              "argument 2 of host function 'f' is a table, which cannot cross to C++");
    // All arguments are converted before the host function is entered, so a bad second one means
    // that no part of its work is done.
    EXPECT_FALSE(called);
    // a host function kept by the patch fails cleanly once it is unregistered
    PatchLoader::Load(R"(local f = host.f return { [1] = function() f() end })", true);
    // The patch took `f` into a local when it loaded, so the value it calls is not nil and the
    // failure has to come from the kept function itself.
    PatchHost::UnregisterFunction("f");
    EXPECT_THROW(PatchRegistry::GetPatch(1).Call(), PatchCallError);
}

TEST_F(BridgeTest, PatchCodeAndHostFunctionsMayCallEachOtherInTurn) {
    // a host function that runs another replacement, also from inside a coroutine
    PatchHost::RegisterFunction("twice", [](const Values& args) {
        // With 20 passed to operation 1, this calls operation 2 with 40 and gets 41, which goes
        // back through the coroutine's yield to the caller. The nested call starts while a
        // coroutine is running, so it must not assume the main Lua thread.
        return PatchRegistry::GetPatch(2).Call(args.at(0).AsInteger() * 2);
    });
    PatchLoader::Load(R"(return {
        [1] = function(n)
            local co = coroutine.wrap(function() coroutine.yield(host.twice(n)) end)
            return co()
        end,
        [2] = function(n) return n + 1 end,
    })",
                      true);
    EXPECT_EQ(PatchRegistry::GetPatch(1).CallOne(20).AsInteger(), 41);
}

TEST_F(BridgeTest, TopLevelCodeMayCallHostFunctionsAndTheirErrorsFailTheLoad) {
    int calls = 0;
    PatchHost::RegisterFunction("count", [&](const Values&) {
        ++calls;
        return Values{};
    });
    // The return type is spelled out because a body that only throws would be deduced as void.
    PatchHost::RegisterFunction("fail", [](const Values&) -> Values { throw CustomError("no"); });
    EXPECT_EQ(LoadError("host.count() return {}"), "");
    EXPECT_EQ(calls, 1);
    // During a load the exception becomes text in the load error, unlike in a replacement call,
    // where its own type reaches the caller.
    EXPECT_EQ(LoadError("host.fail() return {}"), "runtime error: no");
}
