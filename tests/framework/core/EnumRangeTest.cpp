// Enumerations of every underlying type, signed and unsigned, 8 to 64 bits: the text of an id
// in the enumeration machine's messages is the value's own number, and EnumParse takes every
// number of the type's range and refuses the first ones outside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "tarnwick/core/BaseEnumFsm.h"
#include "tarnwick/core/BaseEnumFsmState.h"
#include "tarnwick/core/EnumKey.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Utils.h"

using namespace Tarnwick::Core;

namespace Ranges {
// Checks eight enumerations, one per underlying type, at the edges of their ranges. They declare
// no enumerators, so a value can be identified by its number alone, and the fixed underlying type
// makes any number in its range a valid enum value. The typed fixture supplies boundary numbers as
// __int128, Text renders them independently of the code under test, and the two tests compare that
// rendering with the keys, error messages and parse results of the library.
enum class S8 : std::int8_t {};
enum class U8 : std::uint8_t {};
enum class S16 : std::int16_t {};
enum class U16 : std::uint16_t {};
enum class S32 : std::int32_t {};
enum class U32 : std::uint32_t {};
enum class S64 : std::int64_t {};
enum class U64 : std::uint64_t {};
}  // namespace Ranges

namespace {

// Standard string conversion does not cover __int128, so digits are taken from the low end and put
// in front: 128 grows as "8", "28", "128". Zero returns early because the loop would leave an
// empty text.
std::string Text(__int128 v) {
    if (v == 0) return "0";
    const bool negative = v < 0;
    // Subtracting in unsigned arithmetic gives the magnitude without overflow, which negating the
    // smallest __int128 directly would cause.
    unsigned __int128 m = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(v)
                                   : static_cast<unsigned __int128>(v);
    std::string out;
    for (; m > 0; m /= 10) out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    return negative ? "-" + out : out;
}

template <class E>
class EnumRangeTest : public ::testing::Test {
protected:
    using U = std::underlying_type_t<E>;
    // Held wider than U so that kMin - 1 and kMax + 1 are real numbers outside the range, not
    // wrapped ones, even for 64-bit types.
    static constexpr __int128 kMin = std::numeric_limits<U>::min();
    static constexpr __int128 kMax = std::numeric_limits<U>::max();
    // The values at and next to both ends, and a few inside.
    static std::vector<__int128> InRange() { return {kMin, kMin + 1, 0, 1, kMax - 1, kMax}; }
};

using AllUnderlying = ::testing::Types<Ranges::S8, Ranges::U8, Ranges::S16, Ranges::U16,
                                       Ranges::S32, Ranges::U32, Ranges::S64, Ranges::U64>;
TYPED_TEST_SUITE(EnumRangeTest, AllUnderlying);

TYPED_TEST(EnumRangeTest, IdsAreWrittenAsTheirOwnNumber) {
    using E = TypeParam;
    using U = typename TestFixture::U;
    for (__int128 v : TestFixture::InRange()) {
        const E id = static_cast<E>(static_cast<U>(v));
        EXPECT_EQ(EnumKey(id).ToString(), Text(v));
        BaseEnumFsm fsm;
        // This first registration stands outside the try block, so an error here fails the test
        // instead of passing for the duplicate error.
        fsm.AddState(id, std::make_shared<BaseEnumFsmState>());
        try {
            fsm.AddState(id, std::make_shared<BaseEnumFsmState>());
            ADD_FAILURE() << "second registration of " << Text(v) << " accepted";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "An item with the same key has already been added. Key: " + Text(v));
        }
        // The blocked switch names the id too: asked from the Leave of the current state.
        const E other = static_cast<E>(static_cast<U>(v == TestFixture::kMax ? v - 1 : v + 1));
        auto leaving = std::make_shared<BaseEnumFsmState>();
        BaseEnumFsm blocked;
        blocked.AddState(other, leaving);
        blocked.AddState(id, std::make_shared<BaseEnumFsmState>());
        blocked.SetState(other);
        // The outer SetState(id) leaves the current state first, and this action then asks for id
        // again while that switch is still under way, which raises the blocked error.
        leaving->SetLeaveAction([&] { blocked.SetState(id); });
        try {
            blocked.SetState(id);
            ADD_FAILURE() << "no blocked error for " << Text(v);
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Blocked change state: " + Text(v));
        }
    }
}

TYPED_TEST(EnumRangeTest, EnumParseTakesTheRangeAndRefusesBeyondIt) {
    using E = TypeParam;
    using U = typename TestFixture::U;
    for (__int128 v : TestFixture::InRange()) {
        const std::string text = Text(v);
        EXPECT_EQ(Utils::EnumParse<E>(text), static_cast<E>(static_cast<U>(v))) << text;
        // Negative texts already carry a sign, so the plus and the surrounding spaces are tried on
        // the others alone.
        if (v >= 0) {
            EXPECT_EQ(Utils::EnumParse<E>(" +" + text + " "), static_cast<E>(static_cast<U>(v)));
        }
    }
    EXPECT_EQ(Utils::EnumParse<E>("-0"), static_cast<E>(0));
    const std::string typeName = Type::Of<E>().FullName();
    // For S8 these are -129, 128, 2032 and -2049; for unsigned types the first and last are both
    // -1.
    for (__int128 v : {TestFixture::kMin - 1, TestFixture::kMax + 1, TestFixture::kMax * 16,
                       TestFixture::kMin * 16 - 1}) {
        const std::string text = Text(v);
        try {
            Utils::EnumParse<E>(text);
            ADD_FAILURE() << text << " accepted for " << typeName;
        } catch (const ArgumentNullError&) {
            ADD_FAILURE() << "null error for " << text;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Requested value '" + text + "' was not found in " + typeName + ".");
        }
    }
}

}  // namespace
