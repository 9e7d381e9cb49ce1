// Text conversions under the invariant culture and under a comma-decimal culture, enumeration
// lookup, timing and the MD5 text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tarnwick/core/Culture.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/KVPair.h"
#include "tarnwick/core/Utils.h"

using namespace Tarnwick::Core;

namespace Demo {
// Feeds texts to the conversion helpers and compares the results exactly, first under the
// invariant culture and then under cultures with other separators and signs. Number and bool
// conversions never throw here: unreadable, missing or out-of-range text gives zero or false.
// Enumeration parsing, timing and MD5 report bad input with exceptions instead. Culture scopes
// change the current thread's setting for a block, so the order and nesting of those objects
// decides what a conversion reads.
enum class Flags { None = 0, A = 1, B = 2, C = 4 };
// Combined values such as 5 have no entry, so parsing a list has to build them from the single
// members.
constexpr EnumMember kFlagNames[] = {{0, "None"}, {1, "A"}, {2, "B"}, {4, "C"}};
constexpr std::span<const EnumMember> EnumMembers(Flags) {
    return kFlagNames;
}
}  // namespace Demo

namespace {

// Swaps the roles of comma and point and renames the special values. The signs keep their
// defaults, which is why "-12" still reads as a number under it.
std::shared_ptr<const Culture> CommaCulture() {
    NumberFormat nf;
    nf.DecimalSeparator = ",";
    nf.GroupSeparator = ".";
    nf.PositiveInfinity = "+unendlich";
    nf.NegativeInfinity = "-unendlich";
    nf.NaN = "keine Zahl";
    return std::make_shared<Culture>("comma", nf);
}

// Holds no text at all, as distinct from an empty text; some functions below treat the two
// differently.
const std::optional<std::string_view> kMissing;

struct IntCase {
    // Does not own its characters. The cases use string literals, which live as long as the
    // program.
    std::optional<std::string_view> text;
    std::int32_t expected;
};

}  // namespace

TEST(Utils, ToIntReadsIntegerStyleOnly) {
    // White space around the number and a single leading sign are allowed; a decimal point, group
    // separator, exponent or hex prefix gives 0. One above the largest int also gives 0, neither
    // clamped nor wrapped. The case with many leading zeros shows that the value is limited, not
    // the number of digits.
    const IntCase cases[] = {{"  42 ", 42},
                             {"+7", 7},
                             {"-7", -7},
                             {"\t13\n", 13},
                             {"4.2", 0},
                             {"4.0", 0},
                             {"1,000", 0},
                             {"abc", 0},
                             {"", 0},
                             {kMissing, 0},
                             {"+-1", 0},
                             {"- 1", 0},
                             {"1e3", 0},
                             {"0x10", 0},
                             {"2147483647", 2147483647},
                             {"-2147483648", std::numeric_limits<std::int32_t>::min()},
                             {"2147483648", 0},
                             {"00000000000000000000042", 42},
                             {"+", 0}};
    for (const IntCase& c : cases) {
        EXPECT_EQ(Utils::ToInt(c.text), c.expected)
            << "text '" << c.text.value_or("<missing>") << "'";
    }
}

TEST(Utils, ToLongHoldsWhatIntCannot) {
    EXPECT_EQ(Utils::ToLong("2147483648"), 2147483648LL);
    EXPECT_EQ(Utils::ToLong("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Utils::ToLong("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    // One above the largest 64-bit value gives 0, as does the next text, which is far longer than
    // 64 bits can hold.
    EXPECT_EQ(Utils::ToLong("9223372036854775808"), 0);
    EXPECT_EQ(Utils::ToLong("99999999999999999999999"), 0);
    EXPECT_EQ(Utils::ToLong(kMissing), 0);
}

TEST(Utils, ToDoubleInvariant) {
    // Group separators are skipped wherever they follow a digit, so "1,,0" reads as 10, while ",5"
    // fails. An exponent needs digits. Too large a result, as in "1e400", gives 0 and not
    // infinity, and "1e-400" shrinks to 0. The infinity names must match in case, and "+Infinity"
    // is not one of them.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"1,000.5", 1000.5},
                 {"1e3", 1000},
                 {" -2.5E-1 ", -0.25},
                 {".5", 0.5},
                 {"5.", 5},
                 {"1,,0", 10},
                 {",5", 0},
                 {"1e", 0},
                 {"1.5.2", 0},
                 {"1e400", 0},
                 {"abc", 0},
                 {"", 0},
                 {"+3", 3},
                 {"1,000,000", 1e6},
                 {"1.5e+2", 150},
                 {"Infinity ", INFINITY},
                 {" -Infinity", -INFINITY},
                 {"infinity", 0},
                 {"+Infinity", 0},
                 {"+-1.5", 0},
                 {"-+1.5", 0},
                 {"inf", 0},
                 {"nan", 0},
                 {"0x10", 0},
                 {"1e+-5", 0},
                 {"-.5", -0.5},
                 {"1e-400", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Utils::ToDouble(c.text), c.expected) << "text '" << c.text << "'";
    // Checked apart from the table, because NaN never compares equal, not even to itself.
    EXPECT_TRUE(std::isnan(Utils::ToDouble("NaN")));
    EXPECT_EQ(Utils::ToDouble(kMissing), 0.0);
}

TEST(Utils, ToFloatRoundsToSinglePrecision) {
    EXPECT_EQ(Utils::ToFloat("0.1"), 0.1f);
    // A float has 24 significant bits, so 16777217 lies halfway between two floats and rounds to
    // the even one, 16777216.
    EXPECT_EQ(Utils::ToFloat("16777217"), 16777216.0f);
    EXPECT_EQ(Utils::ToFloat("1e39"), 0.0f);  // too large for a float, fine for a double
    EXPECT_EQ(Utils::ToDouble("1e39"), 1e39);
    // A written infinity is kept, whereas a finite number too large for a float became 0 above.
    EXPECT_EQ(Utils::ToFloat("-Infinity"), -INFINITY);
}

TEST(Utils, ConversionsFollowTheCurrentCulture) {
    Culture::Scope scope(CommaCulture());
    EXPECT_EQ(Utils::ToDouble("1,5"), 1.5);
    // The point is now the group separator and is skipped, which leaves 15.
    EXPECT_EQ(Utils::ToDouble("1.5"), 15);
    EXPECT_EQ(Utils::ToDouble("1.000,25"), 1000.25);
    // A group separator after the decimal separator makes the whole text unreadable.
    EXPECT_EQ(Utils::ToDouble("1,000.5"), 0);
    EXPECT_EQ(Utils::ToFloat("-0,5"), -0.5f);
    EXPECT_EQ(Utils::ToDouble(" +unendlich "), INFINITY);
    EXPECT_EQ(Utils::ToDouble("-unendlich"), -INFINITY);
    EXPECT_TRUE(std::isnan(Utils::ToDouble("keine Zahl")));
    // The invariant name no longer counts once the culture supplies its own.
    EXPECT_EQ(Utils::ToDouble("Infinity"), 0);
    // Integers refuse group separators, including the current culture's own.
    EXPECT_EQ(Utils::ToInt("1.000"), 0);
    EXPECT_EQ(Utils::ToInt(" -12 "), -12);
}

TEST(Utils, CultureSignsAreTexts) {
    NumberFormat nf;
    nf.NegativeSign = "\u2212";  // minus sign, three bytes
    nf.PositiveSign = "plus";
    Culture::Scope scope(std::make_shared<Culture>("signs", nf));
    EXPECT_EQ(Utils::ToInt("\u22125"), -5);
    EXPECT_EQ(Utils::ToInt("plus5"), 5);
    // The culture's signs replace the usual ones, so the plain hyphen is no longer understood.
    EXPECT_EQ(Utils::ToInt("-5"), 0);
    // The sign text also applies in the exponent: -1.5 times ten to the power -1 is -0.15.
    EXPECT_EQ(Utils::ToDouble("\u22121.5e\u22121"), -0.15);
}

TEST(Utils, CurrentCultureIsPerThread) {
    Culture::Scope scope(CommaCulture());
    // Starts at a value the conversion cannot give for this text, so a thread that wrote nothing
    // would be noticed.
    double onOtherThread = -1;
    std::thread t([&] { onOtherThread = Utils::ToDouble("1,5"); });
    // The join must come before the read: it ends the thread's write to the shared variable.
    t.join();
    EXPECT_EQ(onOtherThread, 15);  // the other thread reads the invariant culture: "," groups
    EXPECT_EQ(Utils::ToDouble("1,5"), 1.5);
}

TEST(Utils, ScopeRestoresThePreviousCulture) {
    {
        Culture::Scope outer(CommaCulture());
        {
            // A null culture selects the invariant one and does not leave the outer culture in
            // force.
            Culture::Scope inner(nullptr);
            EXPECT_EQ(&Culture::Current(), &Culture::Invariant());
        }
        // The inner scope has ended and put back what it found, so scopes must end in the reverse
        // order of their creation.
        EXPECT_EQ(Culture::Current().Name(), "comma");
    }
    EXPECT_EQ(&Culture::Current(), &Culture::Invariant());
}

TEST(Utils, ToBoolOnlyTrueIsTrue) {
    // Case and surrounding white space are ignored, but the whole word has to match: "tru" and
    // "truee" are false, and so is "1".
    struct Case {
        std::optional<std::string_view> text;
        bool expected;
    } cases[] = {{" TRUE ", true},  {"True", true}, {"true", true},  {"\ttrue\n", true},
                 {"false", false},  {"1", false},   {"yes", false},  {"", false},
                 {kMissing, false}, {"tru", false}, {"truee", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Utils::ToBool(c.text), c.expected) << c.text.value_or("<missing>");
}

TEST(Utils, ArraysConvertElementByElement) {
    std::vector<std::string> texts{"1", "", " 3", "x"};
    // Unreadable elements become 0 and are not dropped, so results keep the length and positions
    // of the input.
    EXPECT_EQ(Utils::ToIntArray(texts), (std::vector<std::int32_t>{1, 0, 3, 0}));
    EXPECT_TRUE(Utils::ToIntArray(std::vector<std::string>{}).empty());
    std::vector<std::optional<std::string>> withMissing{"2", std::nullopt, "true"};
    EXPECT_EQ(Utils::ToLongArray(withMissing), (std::vector<std::int64_t>{2, 0, 0}));
    // The number 2 is not a true value here; only the word counts.
    EXPECT_EQ(Utils::ToBoolArray(withMissing), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Utils::ToDoubleArray(std::vector<std::string>{"0.5", "1e1"}),
              (std::vector<double>{0.5, 10}));
    EXPECT_EQ(Utils::ToFloatArray(std::vector<std::string>{"0.25"}), (std::vector<float>{0.25f}));
}

TEST(Utils, IsNullOrEmpty) {
    EXPECT_TRUE(Utils::IsNullOrEmpty(""));
    EXPECT_TRUE(Utils::IsNullOrEmpty(kMissing));
    // White space counts as content, since nothing is trimmed.
    EXPECT_FALSE(Utils::IsNullOrEmpty(" "));
}

TEST(Utils, EnumParseByExactNameNumberOrList) {
    using Demo::Flags;
    EXPECT_EQ(Utils::EnumParse<Flags>("B"), Flags::B);
    EXPECT_EQ(Utils::EnumParse<Flags>("  C "), Flags::C);
    // The members of a list are combined by their bits: 1 and 4 give 5, which has no name of its
    // own.
    EXPECT_EQ(Utils::EnumParse<Flags>("A, C"), static_cast<Flags>(5));
    EXPECT_EQ(Utils::EnumParse<Flags>("2"), Flags::B);
    // Any number is accepted, named or not, so callers cannot take the result for a declared
    // member.
    EXPECT_EQ(Utils::EnumParse<Flags>("+9"), static_cast<Flags>(9));
    EXPECT_EQ(Utils::EnumParse<Flags>("-1"), static_cast<Flags>(-1));
    EXPECT_THROW(Utils::EnumParse<Flags>(kMissing), ArgumentNullError);
    // In turn: wrong case, nothing, only white space, an unknown name, an empty item in a list,
    // and digits followed by a letter.
    for (const char* bad : {"b", "", "   ", "D", "A,,B", "1x"}) {
        try {
            Utils::EnumParse<Flags>(bad);
            // Reached only if no error was thrown; without it an accepted bad text would pass
            // unnoticed.
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const ArgumentNullError&) {
            // Text that is present but bad must not be reported as missing, so this kind of error
            // counts as a failure.
            ADD_FAILURE() << "null error for '" << bad << "'";
        } catch (const ArgumentError& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    try {
        Utils::EnumParse<Flags>("b");
    } catch (const ArgumentError& e) {
        // The message quotes the rejected text and gives the enumeration's full dotted name.
        EXPECT_STREQ(e.what(), "Requested value 'b' was not found in Demo.Flags.");
    }
}

TEST(Utils, GetExecTime) {
    EXPECT_EQ(Utils::GetExecTime([] {}), 0.0f);
    int calls = 0;
    Utils::GetExecTime([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(Utils::GetExecTime(nullptr), NullReferenceError);
    // An error thrown by the timed action reaches the caller with its type unchanged.
    EXPECT_THROW(Utils::GetExecTime([] { throw InvalidCastError(); }), InvalidCastError);
}

TEST(Utils, GetMD5) {
    EXPECT_EQ(Utils::GetMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Utils::GetMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Utils::GetMD5("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    // Blocks of 55, 56 and 64 bytes take the padding into one or two extra blocks.
    EXPECT_EQ(Utils::GetMD5(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(Utils::GetMD5(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(Utils::GetMD5(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
    EXPECT_EQ(Utils::GetMD5("\xC3\xA9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f")
        << "UTF-8 bytes of e-acute";
    // Missing text is an error, while empty text has a digest of its own.
    EXPECT_THROW(Utils::GetMD5(kMissing), ArgumentNullError);
    try {
        Utils::GetMD5(kMissing);
    } catch (const ArgumentNullError& e) {
        EXPECT_STREQ(e.what(), ArgumentNullError().what());
    }
}

TEST(KVPair, HoldsAndReplacesKeyAndValue) {
    KVPair<std::string, int> pair("hp", 10);
    // Refers to the same pair and is no copy, so the changes made through the setters below show
    // up in it.
    const IKVPair<std::string, int>& view = pair;
    EXPECT_EQ(view.Key(), "hp");
    EXPECT_EQ(view.Value(), 10);
    pair.SetKey("mp");
    pair.SetValue(3);
    EXPECT_EQ(view.Key(), "mp");
    EXPECT_EQ(view.Value(), 3);
    KVPair<std::shared_ptr<int>, std::optional<std::string>> empty(nullptr, std::nullopt);
    EXPECT_EQ(empty.Key(), nullptr);
    EXPECT_FALSE(empty.Value().has_value());
}
