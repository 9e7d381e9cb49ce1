// Language texts: the resource format (lines, headers, escapes), the lookups and their
// placeholders and log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tarnwick/core/Errors.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/launcher/ui/PatcherLangTextRes.h"

using namespace GameCode;
using Platform::Engine::LogCapture;
using Platform::Engine::TextAsset;

namespace {

// Parses language resources and checks the texts, the lookups and the logged errors. This function
// wraps a string in a TextAsset, has LoadText parse it and returns the lines of the one section,
// "Patcher", which exists even for an empty resource. Tables of cases run through it for line
// ends, headers and escapes; the later tests go through Init and the two index operators, one by
// enumeration value and one by number. A LogCapture is created just before the steps whose log
// lines count.
std::vector<std::string> Texts(const std::string& resource) {
    TextAsset asset("lang", resource);
    auto sections = PatcherLangTextRes::LoadText(&asset);
    EXPECT_TRUE(sections);
    EXPECT_EQ(sections->size(), 1u);
    EXPECT_EQ((*sections)[0].name, "Patcher");
    return (*sections)[0].textArray;
}

using Lines = std::vector<std::string>;

TEST(PatcherLangTextRes, LinesAndHeaders) {
    struct Case {
        const char* name;
        std::string resource;
        Lines texts;
    };
    // Empty lines are dropped, so "a\n\rb" gives two texts, not three. A line that begins with a
    // bracket is a header and is dropped even if its name is unknown or it is not closed; the
    // lines after it still join the Patcher texts. A lone backslash is thus the way to write an
    // empty text without moving the indexes of those that follow. In the escaped header name, \x63
    // is the letter c.
    const Case cases[] = {
        {"empty", "", {}},
        {"only line ends", "\r\n\n\r\r\n", {}},
        {"mixed line ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"LF then CR is an empty line", "a\n\rb", {"a", "b"}},
        {"blanks kept", "  a \t", {"  a \t"}},
        {"no header needed", "x\n[Patcher]\ny", {"x", "y"}},
        {"header with trailing words", "[Patcher] the launcher's texts\nx", {"x"}},
        {"other case is no header of Patcher", "a\n[patcher]\nb\n[PATCHER]\nc", {"a", "b", "c"}},
        {"unknown, empty and unclosed headers",
         "a\n[Other]\nb\n[]\nc\n[Patcher\nd",
         {"a", "b", "c", "d"}},
        {"blank before bracket is text", " [Patcher]", {" [Patcher]"}},
        {"escaped bracket is text", "\\[note]", {"[note]"}},
        {"escaped header name", "[Pat\\x63her]\nx", {"x"}},
        {"only a backslash is an empty text", "\\\nb", {"", "b"}},
        {"several headers collect in order",
         "[Patcher]\na\n[Other]\nb\n[Patcher]\nc",
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(c.resource), c.texts);
    }
}

TEST(PatcherLangTextRes, Escapes) {
    struct Case {
        const char* in;
        std::string out;
    };
    // \x takes exactly two digits, so \x414 is "A" followed by "4". After \c a letter counts by
    // its place in the alphabet, whatever its case: A is 1 and Z is 26, while @ gives 0, [ gives
    // 27 and _ gives 31. Punctuation and non-ASCII letters after a backslash stand for themselves.
    // The two results with a length contain a zero byte, at which a plain literal would be cut
    // off.
    const Case cases[] = {
        {R"(\a\b\e\f\n\r\t\v)", std::string("\a\b\x1b\f\n\r\t\v")},
        {R"(\x41\x7a\x414)",
         "Az"
         "A4"},
        {R"(\xe9)", "\xC3\xA9"},  // U+00E9 as UTF-8
        {R"(\u0041\u00e9\u4e2d)", "A\xC3\xA9\xE4\xB8\xAD"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
        {R"(\ud83dx)", "\xEF\xBF\xBDx"},          // a lone surrogate
        {R"(\101\0\7\12)", std::string("A\0\a\n", 4)},
        {R"(\1012)", "A2"},       // at most three octal digits
        {R"(\777)", "\xC3\xBF"},  // 511: low eight bits, 255
        {R"(\cA\ca\cZ\c@\c[\c_)", std::string("\x01\x01\x1a\0\x1b\x1f", 6)},
        {R"(\\\[\]\.\ \-\"\é)", "\\[]. -\"\xC3\xA9"},
        {R"(end\)", "end"},
        {"plain UTF-8 \xE4\xB8\xAD", "plain UTF-8 \xE4\xB8\xAD"},
    };
    // One capture spans the table: a lone surrogate and a backslash at the line's end are accepted
    // without a log line too.
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Texts(c.in), Lines{c.out});
    }
    EXPECT_TRUE(log.Errors().empty());
}

TEST(PatcherLangTextRes, InvalidEscapeKeepsTheLineAsWrittenAndGoesOn) {
    // Letters without a meaning, digits that are not octal, too few or wrong hexadecimal digits,
    // and \c followed by something outside its range. In the line built below a blank follows the
    // escape, so the bare \c meets a blank.
    const char* invalid[] = {R"(\q)",   R"(\8)",     R"(\9)", R"(\_)",  R"(\x4)", R"(\xg1)",
                             R"(\u12)", R"(\u12g4)", R"(\c)", R"(\c1)", R"(\c~)"};
    for (const char* line : invalid) {
        SCOPED_TRACE(line);
        LogCapture log;
        // Text stands on both sides of the escape to show that the line is kept whole, and the
        // lines around it to show that parsing goes on.
        EXPECT_EQ(Texts(std::string("before\na ") + line + " b\nafter"),
                  (Lines{"before", std::string("a ") + line + " b", "after"}));
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(
            log.Errors()[0],
            std::string("Invalid escape in language text, kept as written: a ") + line + " b");
    }
}

TEST(PatcherLangTextRes, LookupsAndPlaceholders) {
    TextAsset asset("lang", "zero\none\ntwo");
    PatcherLangTextRes res;
    EXPECT_EQ(res[PatcherTextResEnum::Patcher], nullptr);  // nothing parsed yet
    EXPECT_FALSE(res.IsValid(PatcherTextResEnum::Patcher));
    res.Init(&asset);
    const auto* section = res[PatcherTextResEnum::Patcher];
    ASSERT_NE(section, nullptr);
    EXPECT_EQ((*section)[0], "zero");
    EXPECT_EQ((*section)[2], "two");
    // The resource fills indexes 0 to 2. Beyond them the lookup returns the section name and the
    // index, so a missing text shows up on screen as "Patcher_3" and does not stop the program.
    EXPECT_EQ((*section)[3], "Patcher_3");
    EXPECT_EQ((*section)[100], "Patcher_100");
    EXPECT_THROW((*section)[-1], Tarnwick::Core::ArgumentError);
    EXPECT_TRUE(res.IsValid(PatcherTextResEnum::Patcher));
    // IsValid answers false for values outside the sections, negative ones included, where the
    // index operator throws for -1.
    EXPECT_FALSE(res.IsValid(static_cast<PatcherTextResEnum>(1)));
    EXPECT_FALSE(res.IsValid(static_cast<PatcherTextResEnum>(-1)));

    LogCapture log;
    // The lookup by number returns the very same section object as the one by enumeration value.
    EXPECT_EQ(res[0], section);
    EXPECT_EQ(res[static_cast<PatcherTextResEnum>(1)], nullptr);
    EXPECT_TRUE(log.Errors().empty());  // the lookup by enumeration value does not log
    EXPECT_EQ(res[1], nullptr);
    EXPECT_EQ(res[7], nullptr);
    // The capture holds just the two lookups by number; the ones by enumeration value added
    // nothing.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Not implement: 1", "Not implement: 7"}));
    EXPECT_THROW(res[-1], Tarnwick::Core::IndexOutOfRangeError);
    EXPECT_THROW(res[static_cast<PatcherTextResEnum>(-1)], Tarnwick::Core::IndexOutOfRangeError);
}

TEST(PatcherLangTextRes, EmptyResourceGivesPlaceholdersAndAbsentResourceNoSections) {
    // Two line ends contain no text, yet the section is created, so lookups give placeholders and
    // not a null section.
    TextAsset empty("lang", "\n\n");
    PatcherLangTextRes res;
    res.Init(&empty);
    ASSERT_NE(res[PatcherTextResEnum::Patcher], nullptr);
    EXPECT_EQ((*res[PatcherTextResEnum::Patcher])[0], "Patcher_0");

    LogCapture log;
    EXPECT_EQ(PatcherLangTextRes::LoadText(nullptr), std::nullopt);
    // Replaces the section parsed above: after a null resource the old texts are gone. This call
    // logs the second of the two errors.
    res.Init(nullptr);
    EXPECT_EQ(res[PatcherTextResEnum::Patcher], nullptr);
    EXPECT_FALSE(res.IsValid(PatcherTextResEnum::Patcher));
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_EQ(log.Errors()[0],
              "PatcherLangTextRes.LoadText: the given text resource is a null reference");
}

TEST(PatcherLangTextRes, ShippedResourcesHaveTheLaunchersTexts) {
    for (const char* file : {"0.txt", "1.txt", "2.txt"}) {
        SCOPED_TRACE(file);
        // Three levels up from this source file is the root of the tree. The path comes from
        // __FILE__, so it has to be valid still when the test runs.
        auto path = std::filesystem::path(__FILE__).parent_path() / "../../../content/Lang" / file;
        // the resources are part of the tree: a missing one is a fault, not a reason to skip
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        // Binary mode hands the line ends to the parser as they are stored, without translation by
        // the platform.
        std::ifstream in(path, std::ios::binary);
        TextAsset asset(file, std::string(std::istreambuf_iterator<char>(in), {}));
        LogCapture log;
        auto sections = PatcherLangTextRes::LoadText(&asset);
        ASSERT_TRUE(sections);
        // Indexes 0 to 8 have to be filled; with fewer texts, a lookup there would return a
        // placeholder.
        EXPECT_GE((*sections)[0].textArray.size(), 9u);
        // An invalid escape in a shipped text would be logged and so fail here.
        EXPECT_TRUE(log.Errors().empty());
    }
}

}  // namespace
