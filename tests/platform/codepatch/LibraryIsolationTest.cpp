// Each patch has its own library tables: what one patch changes in string, table, math, utf8
// or coroutine, or tries to change in the string metatable, reaches neither a later patch nor
// the machine's own code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PatchFixture.h"
#include "tarnwick/platform/engine/Log.h"

using namespace Platform::CodePatch;

using LibraryIsolationTest = PatchFixture;

namespace {

// Replaces library functions in its own tables and tries every way into the string
// metatable; replacement 1 reports what it sees of its own changes, replacement 2 which of
// the metatable changes got through (each entry: the pcall's result).
constexpr const char* kMeddler = R"(
    string.rep = function() return "forged" end
    string.format = nil
    table.concat = function() return "forged" end
    math.max = function() return -1 end
    math.type = function() return "forged" end
    utf8.char = function() return "forged" end
    coroutine.wrap = nil
    local meta = getmetatable("")
    local tries = {
        pcall(function() meta.__index = { rep = function() return "forged" end } end),
        pcall(function() meta.__index.rep = function() return "forged" end end),
        pcall(function() meta.__add = function() return "forged" end end),
        pcall(rawset, meta, "__index", {}),
        (pcall(setmetatable, meta, {})),
    }
    local through = {}
    for i = 1, #tries do through[i] = tostring(tries[i]) end
    return {
        [1] = function() return string.rep("x", 2), ("x"):rep(2), math.max(1, 2) end,
        [2] = function() return table.concat and #through, through[1], through[2], through[3],
                                through[4], through[5] end,
    }
)";

}  // namespace

TEST_F(LibraryIsolationTest, ChangesStayInThePatchThatMadeThem) {
    PatchLoader::Load(kMeddler, true);
    PatchEntry meddler = PatchRegistry::GetPatch(1);
    // Its own table is changed for itself; method calls on strings use the protected table.
    EXPECT_EQ(meddler.Call(), (Values{"forged", "xx", -1}));
    EXPECT_EQ(PatchRegistry::GetPatch(2).Call(),
              (Values{5, "false", "false", "false", "false", "false"}));

    Platform::Engine::LogCapture log;
    PatchLoader::Load(R"(
        print("next", 1, 2.5)                          -- print joins with the machine's concat
        return {
            [3] = function()                            -- an integer key: math.type of the loader
                return string.rep("x", 3), ("x"):rep(3), string.format("%d", 4),
                       table.concat({1, 2}), math.max(1, 2), utf8.char(72),
                       type(coroutine.wrap), ("a") .. "b", getmetatable("").__index.rep("y", 2)
            end,
        })",
                      true);
    EXPECT_EQ(PatchRegistry::GetPatch(3).Call(),
              (Values{"xxx", "xxx", "4", "12", 2, "H", "function", "ab", "yy"}));
    EXPECT_EQ(log.Infos(), std::vector<std::string>{"next\t1\t2.5"});
    // the first patch keeps its own changes after the next one was loaded
    EXPECT_EQ(meddler.Call(), (Values{"forged", "xx", -1}));
}

TEST_F(LibraryIsolationTest, TheStringMetatableIsReadOnlyAndHidesDump) {
    struct Case {
        const char* expression;
        Value expected;
    };
    const Case cases[] = {
        {"type(getmetatable(''))", "userdata"},
        {"getmetatable(getmetatable(''))", false},
        {"type(getmetatable('').__index.dump)", "nil"},
        {"getmetatable('').__index.upper('a')", "A"},
        {"select(2, pcall(function() getmetatable('').__index.x = 1 end))",
         "patch:1: this table is read-only"},
        {"(pcall(rawset, getmetatable('').__index, 'x', 1))", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
}
