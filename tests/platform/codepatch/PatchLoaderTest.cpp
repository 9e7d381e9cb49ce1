// Loading patches: replacements by number and key, load failures with their reasons, limits,
// strict mode, empty patches and a later patch replacing an earlier one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "PatchFixture.h"
#include "tarnwick/platform/engine/Log.h"

using namespace Platform::CodePatch;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using PatchLoaderTest = PatchFixture;

TEST_F(PatchLoaderTest, LoadsFromAStreamAndRunsTheReplacementWithArgumentsAndResults) {
    std::istringstream stream(R"(
        return {
            [110] = function(self, name) return "Assets/Other/" .. name .. ".bytes", #name end,
        }
    )");
    PatchLoader::Load(stream, true);
    EXPECT_TRUE(PatchRegistry::IsPatched(110));
    EXPECT_FALSE(PatchRegistry::IsPatched(109));
    // Length is the highest replaced number plus one, not the count of replacements: one function
    // at 110 gives 111.
    EXPECT_EQ(PatchRegistry::Length(), 111);
    int state = 0;
    // The handle fills the `self` parameter and "Game" the `name` parameter, so the second result
    // is #name, which is 4.
    Values results = PatchRegistry::GetPatch(110).Call(ObjectHandle{&state, "T"}, "Game");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].AsString(), "Assets/Other/Game.bytes");
    EXPECT_EQ(results[1].AsInteger(), 4);
}

TEST_F(PatchLoaderTest, APatchMayFillThePredefinedTableInsteadOfReturningOne) {
    // The chunk returns nothing here, so the loader takes the replacements from the global table
    // `patch`. Doing both is refused, as the failure cases show.
    PatchLoader::Load("patch[20] = function() return 'iOS' end", true);
    EXPECT_EQ(PatchRegistry::GetPatch(20).CallOne().AsString(), "iOS");
    EXPECT_EQ(PatchRegistry::PatchedNumbers(), std::vector<int>{20});
}

TEST_F(PatchLoaderTest, OperationKeysResolveThroughTheKeyTable) {
    // The table must be in place before the load, since keys are turned into numbers while
    // loading. An entry makes an operation known but does not patch it.
    PatchLoader::SetOperationKeys({{"GameCode-PlatformHelper-GetPlatformString0", 20},
                                   {"GameCode-PatcherLoadAOTMetaState-Enter0", 97}});
    PatchLoader::Load(
        R"(return { ["GameCode-PlatformHelper-GetPlatformString0"] = function() return "X" end })",
        true);
    EXPECT_TRUE(PatchRegistry::IsPatched(20));
    EXPECT_EQ(PatchRegistry::GetPatch(20).CallOne().AsString(), "X");
}

TEST_F(PatchLoaderTest, NothingIsPatchedBeforeALoadAndNumbersOutsideTheTableAreNotPatched) {
    EXPECT_EQ(PatchRegistry::Length(), 0);
    // IsPatched answers false for negative and very large numbers, so a caller may ask about any
    // int without checking the range first.
    for (int n : {-1, 0, 97, 160, 161, 100000}) EXPECT_FALSE(PatchRegistry::IsPatched(n)) << n;
    // GetPatch throws for a number that has no replacement, so callers ask IsPatched first.
    EXPECT_THROW(PatchRegistry::GetPatch(0), PatchError);
    PatchLoader::Load("return { [3] = function() end }", true);
    // With operation 3 alone patched, 2 is a gap below it and 4 is the first number past the end;
    // both must read as not patched.
    for (int n : {-1, 0, 2, 4, 161}) EXPECT_FALSE(PatchRegistry::IsPatched(n)) << n;
    EXPECT_THROW(PatchRegistry::GetPatch(4), PatchError);
}

TEST_F(PatchLoaderTest, FailuresSayWhy) {
    struct Case {
        // A label that is printed when the case fails.
        const char* what;
        const char* source;
        const char* message;  // expected start of the message
        // Text expected anywhere in the message, for parts that follow Lua's own wording. An empty
        // string matches any message, so it adds no check.
        const char* contains;
    };
    // The line numbers follow from the \n marks in each source: in the syntax error `x y` stands
    // after two of them, hence "patch:3:". The range cases sit just outside both ends, at -1 and
    // 65536.
    const Case cases[] = {
        {"syntax error with its line", "return {\n [1] = function() end\n x y }",
         "syntax error: patch:3:", "near 'x'"},
        {"runtime error of the top-level code", "local t = nil\nreturn t.x",
         "runtime error: patch:2:", "attempt to index a nil value"},
        {"error() at load", "error('bad patch')", "runtime error: patch:1: bad patch", ""},
        {"binary chunk", "\x1bLua\x54\x00\x19\x93", "binary chunks are not accepted", ""},
        {"not a table", "return 42",
         "invalid patch: the patch must return a table of replacements, not a number", ""},
        {"value not a function", "return { [5] = 'x' }",
         "invalid patch: the replacement for operation 5 is a string, not a function", ""},
        {"negative number", "return { [-1] = function() end }",
         "invalid patch: operation number -1 is out of range (0 to 65535)", ""},
        {"number too large", "return { [65536] = function() end }",
         "invalid patch: operation number 65536 is out of range", ""},
        {"float key", "return { [1.5] = function() end }",
         "invalid patch: a replacement is keyed by an operation number or key, not by a float "
         "value",
         ""},
        {"returns and fills", "patch[1] = function() end return { [2] = function() end }",
         "invalid patch: the patch both returns a table and fills 'patch'", ""},
    };
    for (const Case& c : cases) {
        // LoadError loads in strict mode unless told otherwise, and returns "" when nothing is
        // thrown, which would fail the StartsWith check.
        std::string message = LoadError(c.source);
        EXPECT_THAT(message, StartsWith(c.message)) << c.what;
        EXPECT_THAT(message, HasSubstr(c.contains)) << c.what;
    }
    // A refused patch must leave nothing behind, not even its valid functions, such as the two in
    // the last case.
    EXPECT_EQ(PatchRegistry::Length(), 0);
}

TEST_F(PatchLoaderTest, AnEndlessLoopAtTopLevelFailsByTheInstructionLimit) {
    PatchLoader::SetInstructionLimit(100'000);
    // Each source tries another way around the count: a plain loop, pcall, one coroutine, many
    // coroutines and a chunk made by `load`. In the fourth, each coroutine loops just 500 times,
    // far below the limit, so the budget has to be shared across coroutines and not start afresh
    // in each.
    const char* loops[] = {
        "while true do end",
        // catching the limit's error does not help: the next instruction fails again
        "while true do pcall(function() while true do end end) end",
        "local co = coroutine.wrap(function() while true do end end) co()",
        "while true do coroutine.resume(coroutine.create(function() for i = 1, 500 do end end)) "
        "end",
        "local f = load('while true do end') f()",
    };
    // The message must be the same for each loop, including those where the error passes through
    // pcall or a coroutine first.
    for (const char* source : loops)
        EXPECT_EQ(LoadError(source),
                  "the patch exceeded the instruction limit of 100000 instructions while loading")
            << source;
    // a patch well inside the limit loads
    EXPECT_EQ(LoadError("local s = 0 for i = 1, 1000 do s = s + i end return {}"), "");
}

TEST_F(PatchLoaderTest, MemoryIsCappedWhilePatchCodeRuns) {
    // The shift gives 4 * 1048576 = 4194304 bytes, the number the message reports.
    PatchLoader::SetMemoryLimit(4u << 20);
    // One library call asks for 64 MiB, sixteen times the cap. It takes very few instructions, so
    // the instruction limit could not stop it.
    EXPECT_EQ(LoadError("local s = string.rep('x', 64 * 1024 * 1024)"),
              "the patch exceeded the memory limit of 4194304 bytes while loading");
    EXPECT_EQ(LoadError("return { [1] = function() return #string.rep('x', 1000) end }"), "");
    // The same function with a small size still works, both after the failed load and with the cap
    // still set.
    EXPECT_EQ(PatchRegistry::GetPatch(1).CallOne().AsInteger(), 1000);
}

TEST_F(PatchLoaderTest, ACallInstructionLimitStopsAnEndlessReplacement) {
    PatchLoader::Load(
        "return { [1] = function() while true do end end, [2] = function() return 1 end }", true);
    // The limit is set after the load and still applies, so it is read when a call is made and not
    // fixed when the patch is loaded. It is a separate setting from the limit for loading.
    PatchLoader::SetCallInstructionLimit(50'000);
    try {
        PatchRegistry::GetPatch(1).Call();
        FAIL() << "no error";
    } catch (const PatchCallError& e) {
        EXPECT_STREQ(e.what(), "operation 1 exceeded the instruction limit of 50000 instructions");
    }
    // the next call starts with a fresh budget
    EXPECT_EQ(PatchRegistry::GetPatch(2).CallOne().AsInteger(), 1);
}

TEST_F(PatchLoaderTest, AnEmptyPatchLoadsAndRegistersNothing) {
    for (const char* source : {"", " \n\t\r\n  ", "\xEF\xBB\xBF"}) {
        // An empty result means no exception: a source without code counts as a successful load
        // and not as a patch that forgot to return its table.
        EXPECT_EQ(LoadError(source), "");
        EXPECT_EQ(PatchRegistry::Length(), 0);
    }
    std::istringstream empty;
    // The stream overload must treat an empty stream like an empty string.
    EXPECT_NO_THROW(PatchLoader::Load(empty, true));
    EXPECT_EQ(PatchRegistry::Length(), 0);
}

TEST_F(PatchLoaderTest, ALaterPatchReplacesTheWholeTableAndAFailedOrEmptyOneKeepsIt) {
    PatchLoader::Load("return { [1] = function() return 'first' end, [7] = function() end }", true);
    // This entry is held across the next load to check that replacing the table does not destroy
    // the function it refers to.
    PatchEntry held = PatchRegistry::GetPatch(1);

    PatchLoader::Load("return { [2] = function() return 'second' end }", true);
    EXPECT_FALSE(PatchRegistry::IsPatched(1));
    EXPECT_FALSE(PatchRegistry::IsPatched(7));
    // The first patch reached operation 7 and so had length 8. The new length is 2 + 1 = 3, so the
    // table shrinks and is not merged with the old one.
    EXPECT_EQ(PatchRegistry::Length(), 3);
    EXPECT_EQ(PatchRegistry::GetPatch(2).CallOne().AsString(), "second");
    // an entry taken from the first patch still runs the first patch's function
    EXPECT_EQ(held.CallOne().AsString(), "first");

    // A wrong value and a syntax error fail, and the blank source loads without effect. After all
    // three, the second patch must still be the one registered.
    EXPECT_NE(LoadError("return { [3] = 1 }"), "");
    EXPECT_NE(LoadError("this is not lua"), "");
    EXPECT_EQ(LoadError("   "), "");
    EXPECT_EQ(PatchRegistry::PatchedNumbers(), std::vector<int>{2});

    // a patch with no replacements is still a later patch: it empties the table
    PatchLoader::Load("return {}", true);
    EXPECT_EQ(PatchRegistry::Length(), 0);
}

TEST_F(PatchLoaderTest, StrictModeRefusesRedefinitionsAndUnknownOperations) {
    Platform::Engine::LogCapture log;
    // Once a key table is set, its numbers are the operations strict mode accepts. With 20 as the
    // single entry, a replacement for 21 is refused below.
    PatchLoader::SetOperationKeys({{"GameCode-PlatformHelper-GetPlatformString0", 20}});
    struct Case {
        const char* what;
        const char* source;
        const char* strictMessage;  // "" when it loads
        // Whether the same source loads with strict mode off, where most of these refusals are
        // lifted.
        bool loadsWithoutStrict;
    };
    // Strict mode protects names that existed before the patch ran, so a patch may assign its own
    // global `x` twice. Naming operation 20 both by number and by key fails in either mode,
    // because nothing tells which function should win.
    const Case cases[] = {
        {"new global", "helper = 1 return {}", "", true},
        {"redefines a library", "print = nil return {}",
         "runtime error: patch:1: patch redefines existing name 'print'", true},
        {"redefines host", "host = {} return {}",
         "runtime error: patch:1: patch redefines existing name 'host'", true},
        {"redefines patch", "patch = {} return {}",
         "runtime error: patch:1: patch redefines existing name 'patch'", true},
        {"redefines its own global", "x = 1 x = 2 return {}", "", true},
        {"unknown key", "return { ['GameCode-Nope-Nope0'] = function() end }",
         "invalid patch: unknown operation key 'GameCode-Nope-Nope0'", true},
        {"number without a hook", "return { [21] = function() end }",
         "invalid patch: operation 21 is not a hooked operation of this build", true},
        {"key and number name one operation",
         "return { [20] = function() end, ['GameCode-PlatformHelper-GetPlatformString0'] = "
         "function() end }",
         "invalid patch: operation 20 is replaced twice", false},
    };
    for (const Case& c : cases) {
        // Clearing the registry leaves the key table set: the later cases still need it to refuse
        // 21 and to resolve the key of operation 20.
        PatchRegistry::Clear();
        EXPECT_EQ(LoadError(c.source, true), c.strictMessage) << c.what;
        EXPECT_EQ(LoadError(c.source, false).empty(), c.loadsWithoutStrict) << c.what;
    }
}

TEST_F(PatchLoaderTest, WithoutStrictAnUnknownKeyIsSkippedAndLogged) {
    // The capture must exist before the load, because the message is logged while loading.
    Platform::Engine::LogCapture log;
    // No key table is set, so the string key cannot be resolved. It is skipped alone, and
    // operation 4 from the same patch is still registered.
    PatchLoader::Load("return { ['Nope-Nope0'] = function() end, [4] = function() end }", false);
    EXPECT_EQ(PatchRegistry::PatchedNumbers(), std::vector<int>{4});
    EXPECT_TRUE(log.Contains("Patch: unknown operation key 'Nope-Nope0' skipped"));
}

TEST_F(PatchLoaderTest, WithoutAKeyTableStrictModeAcceptsAnyNumber) {
    // Without a key table there is nothing to check numbers against, so 21 passes here although it
    // is refused above. 65535 is the highest number allowed, which makes the length 65536.
    EXPECT_EQ(LoadError("return { [21] = function() end, [65535] = function() end }"), "");
    EXPECT_EQ(PatchRegistry::Length(), 65536);
}
