// What patch code can reach: the forbidden libraries and functions are absent, the allowed
// ones work, `load` takes source text only, and patches do not see each other's globals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PatchFixture.h"
#include "tarnwick/platform/engine/Log.h"

using namespace Platform::CodePatch;

using SandboxTest = PatchFixture;

namespace {

// Runs `expression` inside a replacement and returns its value.
Value Evaluate(const std::string& expression) {
    // The text is pasted in as the return expression of the function under key 1, so "type(io)"
    // becomes "return { [1] = function() return type(io) end }". It has to be a valid Lua
    // expression, not a statement.
    PatchLoader::Load("return { [1] = function() return " + expression + " end }", true);
    // Key 1 is used again by each call; the lookup comes after the load, so it finds the function
    // just loaded.
    return PatchRegistry::GetPatch(1).CallOne();
}

}  // namespace

TEST_F(SandboxTest, ForbiddenLibrariesAndFunctionsAreAbsent) {
    // These are Lua expressions, not only global names. The two dump forms through a string value
    // cover the way round by the string metatable, which a check of the string global alone would
    // not see.
    const char* forbidden[] = {"io",
                               "os",
                               "package",
                               "debug",
                               "require",
                               "dofile",
                               "loadfile",
                               "collectgarbage",
                               "string.dump",
                               "('').dump",
                               "getmetatable('').__index.dump",
                               "loadstring",
                               "_G.io",
                               "_ENV.os",
                               "rawget(_G, 'debug')"};
    // In Lua, type() of an undefined global or a missing field gives the text "nil" and raises no
    // error, so an absent name comes back as an ordinary string.
    for (const char* name : forbidden)
        EXPECT_EQ(Evaluate("type(" + std::string(name) + ")").AsString(), "nil") << name;
}

TEST_F(SandboxTest, AllowedLibrariesWork) {
    struct Case {
        const char* expression;
        Value expected;
    };
    // pcall(error, 'x') returns false and the message, hence a count of 2. tonumber('12') is an
    // integer, so adding 1 prints "13" and not "13.0".
    const Case cases[] = {
        {"string.format('%d-%s', 4, 'x')", "4-x"},
        {"('abc'):upper()", "ABC"},
        {"table.concat({1, 2, 3}, ',')", "1,2,3"},
        {"math.max(3, 9)", 9},
        {"utf8.char(72, 105)", "Hi"},
        {"select('#', pcall(error, 'x'))", 2},
        {"coroutine.wrap(function() coroutine.yield(5) end)()", 5},
        {"tostring(tonumber('12') + 1)", "13"},
        {"_VERSION", "Lua 5.4"},
        {"load('return 6 * 7')()", 42},
        {"_G == _ENV", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

TEST_F(SandboxTest, LoadRefusesBinaryChunksAndRunsTextInThePatchsOwnEnvironment) {
    // The raw string leaves the backslash escapes for Lua to read. The global is set while the
    // chunk runs, before either function is called.
    PatchLoader::Load(R"(
        secret = 11
        return {
            [1] = function()
                local f, err = load("\27Lua\84\0", "bin", "b")
                return f == nil, err
            end,
            [2] = function() return load("return secret")() end,
        })",
                      true);
    // Both results matter here: first whether load gave nil, then its message. The chunk asked for
    // mode "b" itself and is still refused.
    Values refused = PatchRegistry::GetPatch(1).Call();
    EXPECT_TRUE(refused[0].AsBool());
    EXPECT_THAT(refused[1].AsString(), ::testing::HasSubstr("attempt to load a binary chunk"));
    EXPECT_EQ(PatchRegistry::GetPatch(2).CallOne().AsInteger(), 11);
}

TEST_F(SandboxTest, PatchesDoNotShareGlobalsAndCannotUnlockTheirEnvironment) {
    PatchLoader::Load("shared = 'first' return { [1] = function() return shared end }", true);
    // The entry is taken before the second load makes key 1 answer with another function, so the
    // first patch can still be called afterwards.
    PatchEntry first = PatchRegistry::GetPatch(1);
    PatchLoader::Load("return { [1] = function() return type(shared) end }", true);
    EXPECT_EQ(PatchRegistry::GetPatch(1).CallOne().AsString(), "nil");
    EXPECT_EQ(first.CallOne().AsString(), "first");

    // A getmetatable that answers false, not nil, means a metatable is there but hidden;
    // setmetatable on such a table raises an error.
    EXPECT_EQ(Evaluate("getmetatable(_G)"), Value(false));
    // The outer parentheses cut the results of pcall down to the first, its success flag.
    EXPECT_EQ(Evaluate("(pcall(setmetatable, _G, nil))"), Value(false));
    EXPECT_EQ(Evaluate("(pcall(function() host.x = 1 end))"), Value(false));
}

TEST_F(SandboxTest, PrintWritesToTheEngineLog) {
    Platform::Engine::LogCapture log;
    // The print stands in the chunk body, so loading alone runs it; the returned table has no
    // replacements.
    PatchLoader::Load("print('patched', 3, nil, true) return {}", true);
    EXPECT_EQ(log.Infos(), std::vector<std::string>{"patched\t3\tnil\ttrue"});
}
