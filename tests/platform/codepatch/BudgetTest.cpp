// Patch code never runs without a budget: replacement calls have one by default, work done
// in one C call of the library is charged to it, a finaliser (which Lua runs with the hook
// off) is refused, and closing the machine cannot hang.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PatchFixture.h"
#include "tarnwick/platform/engine/Log.h"

using namespace Platform::CodePatch;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using BudgetTest = PatchFixture;

TEST_F(BudgetTest, AnEndlessReplacementIsEndedByTheDefaultBudgetAndLogged) {
    // Must exist before the call, or the error would be logged before capturing starts.
    Platform::Engine::LogCapture log;
    PatchLoader::Load("return { [1] = function() while true do end end }", true);
    // Built from the constant, so changing the default does not break the test.
    const std::string expected = "operation 1 exceeded the instruction limit of " +
                                 std::to_string(PatchLoader::DefaultCallInstructionLimit) +
                                 " instructions";
    EXPECT_EQ(CallError(), expected);
    // Compares the whole list: the overrun is logged once, not once for each level it unwinds
    // through.
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Patch: " + expected});
}

// Each case does work that the instruction count alone does not see: one C call (or one
// instruction) that loops or copies for a very long time. Every one must end by the budget.
TEST_F(BudgetTest, WorkInsideOneLibraryCallIsChargedToTheBudget) {
    struct Case {
        const char* what;
        // Lua statements that LoadReplacement turns into operation 1.
        const char* body;
    };
    // In the first case each element is read by calling table.concat on the empty table, which
    // gives '' without one Lua instruction, nearly 2^63 times. The insert and remove cases shift
    // almost as many slots. The sort length, 2^31 - 2, is the largest that table.sort accepts, and
    // rawlen makes each element 0. The later cases try to outlive the budget: pcall, xpcall or a
    // resumer catches the overrun, or a __close handler loops while the stack unwinds.
    const Case cases[] = {
        {"concat made by a C __index",
         "table.concat(setmetatable({}, {__index = table.concat}), '', 1, math.maxinteger)"},
        {"insert below a huge length",
         "table.insert(setmetatable({}, {__len = function() return math.maxinteger - 1 end}), 1, "
         "0)"},
        {"remove below a huge length",
         "table.remove(setmetatable({}, {__len = function() return math.maxinteger - 1 end}), 1)"},
        {"move of a huge empty range", "table.move({}, 1, math.maxinteger // 2, 1)"},
        {"sort of a huge made-up array",
         "table.sort(setmetatable({}, {__len = function() return 2^31 - 2 end, __index = "
         "rawlen}))"},
        {"rep in a loop", "while true do local _ = ('x'):rep(4000000) end"},
        {"a costly rep caught by pcall and retried",
         "while true do pcall(string.rep, 'x', 30000000) end"},
        {"upper of a long string in a loop",
         "local s = ('x'):rep(4000000) while true do local _ = s:upper() end"},
        {"utf8.len of a long string in a loop",
         "local s = ('x'):rep(4000000) while true do local _ = utf8.len(s) end"},
        {"plain find in a long string in a loop",
         "local s = ('x'):rep(4000000) while true do local _ = s:find('y', 1, true) end"},
        {"load of a long chunk in a loop",
         "local s = ('x=1 '):rep(1000000) while true do local _ = load(s) end"},
        {"a looping __close on the normal exit",
         "do local x <close> = setmetatable({}, {__close = function() while true do end end}) end"},
        {"a looping __close while an error unwinds",
         "local x <close> = setmetatable({}, {__close = function() while true do end end}) "
         "error('x')"},
        {"a loop inside a coroutine", "coroutine.wrap(function() while true do end end)()"},
        {"a looping __close of a wrapped coroutine that the budget ends",
         "coroutine.wrap(function() local x <close> = setmetatable({}, {__close = function() "
         "while true do end end}) while true do end end)()"},
        {"a looping __close when the budget-ended coroutine is closed",
         "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = "
         "function() while true do end end}) while true do end end) coroutine.resume(co) "
         "coroutine.close(co)"},
        {"a coroutine's overrun caught by its resumer",
         "coroutine.resume(coroutine.create(function() while true do end end)) return 1"},
        {"a looping message handler",
         "while true do xpcall(function() while true do end end, function() while true do end "
         "end) end"},
    };
    for (const Case& c : cases) {
        LoadReplacement(c.body);
        // Only the start is compared, because either the instruction or the time limit may be the
        // one that ends a case. A coroutine's overrun that its resumer catches must still be
        // reported, even though the body goes on to `return 1`.
        EXPECT_THAT(CallError(), StartsWith("operation 1 exceeded the ")) << c.what;
    }
}

// The coroutine is shared by both operations: the first starts it and runs out of budget, the
// second meets it in a new call with a budget of its own.
TEST_F(BudgetTest, ACoroutineThatTheBudgetEndedIsNeverClosedInALaterCall) {
    // Its pending __close would run with the hook off: the later close leaves it alone.
    PatchLoader::Load(R"(
        local co = coroutine.create(function()
            local x <close> = setmetatable({}, {__close = function() while true do end end})
            while true do end
        end)
        return {
            [1] = function() coroutine.resume(co) end,
            [2] = function() return coroutine.status(co), coroutine.close(co) end,
        })",
                      true);
    EXPECT_THAT(CallError(), StartsWith("operation 1 exceeded the instruction limit"));
    // Operation 2 itself succeeds. The refusal comes back as the false and message that
    // coroutine.close normally uses for an error, so patch code needs no special handling.
    EXPECT_EQ(PatchRegistry::GetPatch(2).Call(),
              (Values{"dead", false, "the coroutine was ended by the budget and is not closed"}));
}

// (Each expected value is the stock library's.)
TEST_F(BudgetTest, WrapXpcallAndCloseBehaveAsTheLibrarysWithinTheBudget) {
    struct Case {
        const char* expression;
        Value expected;
    };
    // Some traced values: the first coroutine yields 1 + 1 = 2. A dead wrapped function called
    // straight from pcall has no Lua caller, so its message has no position, while a call from a
    // Lua function adds "patch:1:". A wrapped coroutine that fails closes its pending variables,
    // hence `closed` is true. The xpcall passes 1, 2, 3 through and puts true in front, which
    // makes 4 results.
    const Case cases[] = {
        {"coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)(1)", 2},
        {"select(2, pcall(coroutine.wrap(function() error('x') end)))", "patch:1: x"},
        {"type(select(2, pcall(coroutine.wrap(function() error({}) end))))", "table"},
        {"(function() local f = coroutine.wrap(function() end) f() "
         "return select(2, pcall(f)) end)()",
         "cannot resume dead coroutine"},
        {"(function() local f = coroutine.wrap(function() end) f() "
         "return select(2, pcall(function() f() end)) end)()",
         "patch:1: cannot resume dead coroutine"},
        {"(function() local closed = false local f = coroutine.wrap(function() local x <close> = "
         "setmetatable({}, {__close = function() closed = true end}) error('e', 0) end) "
         "pcall(f) return closed end)()",
         true},
        {"select(2, xpcall(error, function(m) return 'handled ' .. m end, 'x', 0))", "handled x"},
        {"select('#', xpcall(function(...) return ... end, print, 1, 2, 3))", 4},
        {"(function() local co = coroutine.create(function() coroutine.yield() end) "
         "coroutine.resume(co) return coroutine.close(co) end)()",
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
}

TEST_F(BudgetTest, OneInstructionThatCopiesMegabytesIsEndedByTheTimeBudget) {
    PatchLoader::SetCallInstructionLimit(0);  // only the time budget is left
    PatchLoader::SetTimeLimit(200);
    // Each `..` is a single instruction that copies about 8 MB, so an instruction count would
    // hardly move while the time passes.
    PatchLoader::Load(R"(return {
        [1] = function() local s = ("x"):rep(8000000) while true do local _ = s .. "y" end end,
        [2] = function() return 2 end,
    })",
                      true);
    // With the instruction limit at 0, meaning none, the message must name the time limit.
    EXPECT_EQ(CallError(), "operation 1 exceeded the time limit of 200 ms");
    EXPECT_EQ(PatchRegistry::GetPatch(2).CallOne().AsInteger(), 2);  // a fresh budget
}

TEST_F(BudgetTest, TopLevelCodeHasTheSameBudgets) {
    PatchLoader::SetTimeLimit(200);
    // The instruction limit must be reported although a 200 ms time limit is also set: the huge
    // move has to be charged for its size up front or quickly, not noticed by the clock. Loading
    // has its own constant, separate from the one for replacement calls.
    EXPECT_EQ(LoadError("table.move({}, 1, math.maxinteger // 2, 1)"),
              "the patch exceeded the instruction limit of " +
                  std::to_string(PatchLoader::DefaultInstructionLimit) +
                  " instructions while loading");
    PatchLoader::SetInstructionLimit(0);
    EXPECT_EQ(LoadError("local s = ('x'):rep(8000000) while true do local _ = s .. 'y' end"),
              "the patch exceeded the time limit of 200 ms while loading");
}

TEST_F(BudgetTest, GuardedLibraryFunctionsGiveTheLibrarysResultsAndErrors) {
    struct Case {
        const char* expression;
        Value expected;
    };
    // Some traced values: the __index function gives 10 and 20, joined as "1020". Removing the
    // first of {1, 2, 3} gives 1, removing the last gives 3, and one element is left, hence "131".
    // Moving 1..3 to 2 overlaps itself and must copy from the top to give 1,1,2,3. Repeating '' a
    // huge number of times is still '', so the charge has to follow the size of the result and not
    // the count.
    const Case cases[] = {
        {"('ab'):rep(3, ',')", "ab,ab,ab"},
        {"string.rep('', math.maxinteger)", ""},
        {"string.rep('x', 0)", ""},
        {"string.rep(5, 2)", "55"},
        {"table.concat({1, 2, 3, 4}, '-', 2)", "2-3-4"},
        {"table.concat({1, 2, 3}, '-', 2, 3)", "2-3"},
        {"table.concat(setmetatable({}, {__len = function() return 2 end, "
         "__index = function(_, i) return i * 10 end}))",
         "1020"},
        {"(function() local t = {1, 3} table.insert(t, 2, 2) table.insert(t, 4) "
         "return table.concat(t) end)()",
         "1234"},
        {"(function() local t = {1, 2, 3} return table.remove(t, 1) .. table.remove(t) .. #t "
         "end)()",
         "131"},
        {"table.concat(table.move({1, 2, 3}, 1, 3, 2), ',')", "1,1,2,3"},
        {"(function() local t = {3, 1, 2} table.sort(t) return table.concat(t) end)()", "123"},
        {"utf8.len('h\\u{e9}')", 2},
        {"('Hello'):upper() .. ('x'):byte()", "HELLO120"},
        {"tonumber('0x10')", 16},
        {"string.format('%s=%d', 'a', 1)", "a=1"},
        {"select(2, pcall(string.rep))",
         "bad argument #1 to 'string.rep' (string expected, got no value)"},
        {"select(2, pcall(table.insert, {}, 5, 1))",
         "bad argument #2 to 'table.insert' (position out of bounds)"},
        {"select(2, pcall(string.rep, 'x', 1 << 40))", "resulting string too large"},
    };
    // These calls are all cheap, so an overrun here would mean that a guard charges ordinary work
    // too much.
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
}

TEST_F(BudgetTest, AFinaliserIsRefusedAtLoadAndInAReplacement) {
    EXPECT_EQ(LoadError("setmetatable({}, {__gc = function() while true do end end})"),
              "runtime error: patch:1: finalisers (__gc) are not allowed in patch code");
    // False is refused as well, because Lua marks an object for finalisation when the field is
    // anything but nil. A function put in its place later would then run.
    EXPECT_EQ(LoadError("local t = setmetatable({}, {__gc = false})"),
              "runtime error: patch:1: finalisers (__gc) are not allowed in patch code");
    // The load succeeds, since setmetatable is not reached until the replacement is called. A
    // check made only at load time would miss it.
    PatchLoader::Load("return { [1] = function() setmetatable({}, {__gc = print}) end }", true);
    EXPECT_THAT(CallError(), HasSubstr("finalisers (__gc) are not allowed in patch code"));
}

// The 1000 objects get their metatable while it has no __gc, so setmetatable has nothing to
// refuse. The 20000 small tables then give the collector work while the patch is still loading.
TEST_F(BudgetTest, AFinaliserAddedAfterSetmetatableNeverRunsAndTheMachineCloses) {
    // Lua marks an object for finalisation only when its metatable has __gc at setmetatable:
    // adding one later does nothing, so the machine closes (and collects) at once.
    EXPECT_EQ(LoadError(R"(
        local mt = {}
        for i = 1, 1000 do setmetatable({}, mt) end
        mt.__gc = function() while true do end end
        local junk = {}
        for i = 1, 20000 do junk[i] = {i} end
        return { [1] = function() return #junk end })"),
              "");
    // Shows that the patch stayed usable: the count comes from the table built at load, which
    // operation 1 keeps alive.
    EXPECT_EQ(PatchRegistry::GetPatch(1).CallOne().AsInteger(), 20000);
    PatchRegistry::Clear();  // closes the machine; a finaliser that ran would never return
    EXPECT_EQ(PatchRegistry::Length(), 0);
}
