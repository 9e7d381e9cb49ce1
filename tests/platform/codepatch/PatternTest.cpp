// The sandbox's own pattern matcher: the same results and errors as the library's (each
// expected value below is what the stock Lua 5.4 library gives), and a budget that ends a
// match whose cost is quadratic or exponential in the subject.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PatchFixture.h"

using namespace Platform::CodePatch;
using ::testing::StartsWith;

using PatternTest = PatchFixture;

namespace {

// Helpers of the cases: j joins all values, all lists what gmatch yields, err gives what
// pcall gives.
constexpr const char* kHelpers = R"lua(
local function j(...) local t = {} for i = 1, select("#", ...) do t[i] = tostring((select(i, ...))) end return table.concat(t, ",") end
local function all(s, p) local t = {} for a, b in string.gmatch(s, p) do t[#t+1] = tostring(a) .. (b and ("/" .. tostring(b)) or "") end return table.concat(t, ";") end
local function err(f, ...) local ok, e = pcall(f, ...) return tostring(ok) .. ":" .. tostring(e) end
)lua";

struct Case {
    const char* expression;
    std::string expected;
};

}  // namespace

TEST_F(PatternTest, ResultsAndErrorsAreTheLibrarys) {
    const Case cases[] = {
        {R"lua(j(string.find("hello world", "o w")))lua", "5,7"},
        {R"lua(j(string.find("hello world", "o", 6)))lua", "8,8"},
        {R"lua(j(string.find("hello world", "l+")))lua", "3,4"},
        {R"lua(j(string.find("hello", "xyz")))lua", "nil"},
        {R"lua(j(string.find("hello", "", 10)))lua", "nil"},
        {R"lua(j(string.find("hello", "", 6)))lua", "6,5"},
        {R"lua(j(string.find("a.b", ".", 1, true)))lua", "2,2"},
        {R"lua(j(string.find("a+b", "+", 1, true)))lua", "2,2"},
        {R"lua(j(string.find("hello", "l", -2)))lua", "4,4"},
        {R"lua(j(string.find("hello", "(h)(e)")))lua", "1,2,h,e"},
        {R"lua(j(string.find("hello", "()ll()")))lua", "3,4,3,5"},
        {R"lua(j(string.match("key = value", "(%w+)%s*=%s*(%w+)")))lua", "key,value"},
        {R"lua(j(string.match("  trim  ", "^%s*(.-)%s*$")))lua", "trim"},
        {R"lua(j(string.match("THE (quick) fox", "%((%a+)%)")))lua", "quick"},
        {R"lua(j(string.match("f(a(b)c)d", "%b()")))lua", "(a(b)c)"},
        {R"lua(j(string.match("THE (quick) fox", "%f[%a]%a+", 5)))lua", "quick"},
        {R"lua(j(string.match("abcabc", "(abc)%1")))lua", "abc"},
        {R"lua(j(string.match("2024-01-05", "(%d+)-(%d+)-(%d+)")))lua", "2024,01,05"},
        {R"lua(j(string.match("hello", "^(h?)(x?)ello$")))lua", "h,"},
        {R"lua(j(string.match("[x]", "[%[]([^%]]+)")))lua", "x"},
        {R"lua(j(string.match("a-b", "[a-c%-]+")))lua", "a-b"},
        {R"lua(j(string.match("hello", ".-l")))lua", "hel"},
        {R"lua(j(string.match("hello", "l*")))lua", ""},
        {R"lua(j(string.match("\0a\0", "%z?a")))lua", std::string("\0a", 2)},
        {R"lua(j(string.match("x$y", "x$y")))lua", "x$y"},
        {R"lua(j(string.match("abc", "()")))lua", "1"},
        {R"lua(j(string.gsub("hello world", "o", "0")))lua", "hell0 w0rld,2"},
        {R"lua(j(string.gsub("hello world", "(%w+)", "<%1>")))lua", "<hello> <world>,2"},
        {R"lua(j(string.gsub("hello", "", "-")))lua", "-h-e-l-l-o-,6"},
        {R"lua(j(string.gsub("abc", "%w", "%0%0")))lua", "aabbcc,3"},
        {R"lua(j(string.gsub("abc", "%w", "%%")))lua", "%%%,3"},
        {R"lua(j(string.gsub("hello world", "%w+", {hello = "HI", world = false})))lua",
         "HI world,2"},
        {R"lua(j(string.gsub("a b c", "%a", function(c) if c == "b" then return nil end return c:upper() end)))lua",
         "A b C,3"},
        {R"lua(j(string.gsub("abc", "b", 7)))lua", "a7c,1"},
        {R"lua(j(string.gsub("aaa", "a", "b", 2)))lua", "bba,2"},
        {R"lua(j(string.gsub("aaa", "^a", "b")))lua", "baa,1"},
        {R"lua(j(string.gsub("x()y", "()", "%1")))lua", "1x2(3)4y5,5"},
        {R"lua(all("one two  three", "%a+"))lua", "one;two;three"},
        {R"lua(all("k=v, a=b", "(%w+)=(%w+)"))lua", "k/v;a/b"},
        {R"lua(all("abc", ""))lua", ";;;"},
        {R"lua(all("aaa", "a*"))lua", "aaa"},
        {R"lua(err(string.find, "x", "%"))lua", "false:malformed pattern (ends with '%')"},
        {R"lua(err(string.find, "x", "[a"))lua", "false:malformed pattern (missing ']')"},
        {R"lua(err(string.match, "x", "(x"))lua", "false:unfinished capture"},
        {R"lua(err(string.match, "x", "x)"))lua", "false:invalid pattern capture"},
        {R"lua(err(string.match, "x", "%1"))lua", "false:invalid capture index %1"},
        {R"lua(err(string.gsub, "x", "x", "%2"))lua", "false:invalid capture index %2"},
        {R"lua(err(string.gsub, "x", "x", "%z"))lua",
         "false:invalid use of '%' in replacement string"},
        {R"lua(err(string.gsub, "x", "(x)", {x = {}}))lua",
         "false:invalid replacement value (a table)"},
        {R"lua(err(string.match, "x", "%f"))lua", "false:missing '[' after '%f' in pattern"},
        {R"lua(err(string.match, "x", "%b"))lua",
         "false:malformed pattern (missing arguments to '%b')"},
        {R"lua(err(string.gsub, "x", "x", true))lua",
         "false:bad argument #3 to 'string.gsub' (string/function/table expected, got boolean)"},
        {R"lua(err(string.match, string.rep("a", 300), string.rep("(a)", 33)))lua",
         "false:too many captures"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.expression, kHelpers).AsString(), c.expected) << c.expression;
    }
}

TEST_F(PatternTest, AMatchOfRunawayCostIsEndedByTheBudget) {
    const char* bodies[] = {
        "string.find(('a'):rep(20000), '.-b')",                                 // quadratic
        "string.match(('a'):rep(40), ('a*'):rep(40) .. 'b')",                   // exponential
        "string.find(('a'):rep(4000000), ('a'):rep(2000000) .. 'b', 1, true)",  // plain, quadratic
        "string.gsub(('x'):rep(100000), '.-y', '')",
        "for _ in ('a'):rep(20000):gmatch('.-b') do end",
        "string.match(('('):rep(100000), ('%b()'):rep(50))",
    };
    for (const char* body : bodies) {
        LoadReplacement(body);
        EXPECT_THAT(CallError(), StartsWith("operation 1 exceeded the ")) << body;
    }
}
