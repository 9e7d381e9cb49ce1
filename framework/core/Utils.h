// Utils: forgiving text conversions (numbers, booleans and arrays of them, read with the
// calling thread's current culture), enumeration lookup by name, a null-or-empty test, the
// time one call takes and the MD5 digest of a text as lower-case hexadecimal.
//
// Texts are UTF-8. A missing text is std::nullopt and stays different from the empty text.
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "tarnwick/core/Culture.h"
#include "tarnwick/core/EnumKey.h"

namespace Tarnwick::Core {

class Utils {
public:
    using TextArg = std::optional<std::string_view>;

    // The scalar conversions never fail: a text that does not convert, the empty text and a
    // missing text all give the type's zero.
    //
    // ToInt, ToLong: optional white space around, at most one leading sign (the culture's
    // positive or negative sign), decimal digits; nothing else. Out of range gives 0.
    static std::int32_t ToInt(TextArg str) {
        std::int32_t value = 0;
        if (!str || ReadPlainDigits(*str, value)) return value;
        return ToIntOf(str->data(), str->size());
    }
    static std::int64_t ToLong(TextArg str) {
        std::int64_t value = 0;
        if (!str || ReadPlainDigits(*str, value)) return value;
        return ToLongOf(str->data(), str->size());
    }
    // ToFloat, ToDouble: optional white space around, an optional leading sign, integer digits
    // with the culture's group separator among them, an optional decimal separator with
    // digits, an optional exponent (e or E, optional sign, digits). Too large gives 0. A text
    // that is not a number but equals one of the culture's infinity or not-a-number texts
    // (white space around removed) gives that value.
    static float ToFloat(TextArg str) {
        float value = 0;
        if (!str || ReadPlainFloating(*str, value)) return value;
        return ToFloatOf(str->data(), str->size());
    }
    static double ToDouble(TextArg str) {
        double value = 0;
        if (!str || ReadPlainFloating(*str, value)) return value;
        return ToDoubleOf(str->data(), str->size());
    }
    // True for "true", false for everything else; letter case and white space around ignored.
    static bool ToBool(TextArg str) { return str && ToBoolOf(str->data(), str->size()); }

    // Element i of the result is the scalar conversion of str[i], in index order.
    static std::vector<std::int32_t> ToIntArray(std::span<const std::string> str);
    static std::vector<std::int32_t> ToIntArray(std::span<const std::optional<std::string>> str);
    static std::vector<std::int64_t> ToLongArray(std::span<const std::string> str);
    static std::vector<std::int64_t> ToLongArray(std::span<const std::optional<std::string>> str);
    static std::vector<float> ToFloatArray(std::span<const std::string> str);
    static std::vector<float> ToFloatArray(std::span<const std::optional<std::string>> str);
    static std::vector<double> ToDoubleArray(std::span<const std::string> str);
    static std::vector<double> ToDoubleArray(std::span<const std::optional<std::string>> str);
    static std::vector<bool> ToBoolArray(std::span<const std::string> str);
    static std::vector<bool> ToBoolArray(std::span<const std::optional<std::string>> str);

    // True when the text is missing or has no characters (blanks are characters).
    static bool IsNullOrEmpty(TextArg str);

    // The member of T whose name (from T's EnumMembers table) equals `name` exactly. White
    // space around is ignored; a text beginning with a digit or a sign is read as the number
    // of the value (also one that no member names); a comma-separated list of names gives the
    // bitwise union of their values. A missing name is an ArgumentNullError; an empty or blank
    // text, an unknown name, an unreadable number or a number outside the range of T's
    // underlying type is an ArgumentError.
    template <class T>
    requires std::is_enum_v<T>
    static T EnumParse(TextArg name) {
        using U = std::underlying_type_t<T>;
        const NumberRange range{std::is_signed_v<U>,
                                static_cast<std::int64_t>(std::numeric_limits<U>::min()),
                                static_cast<std::uint64_t>(std::numeric_limits<U>::max())};
        const std::uint64_t bits =
            EnumParseValue(name, MembersOf<T>(), Type::Of<T>().FullName(), range);
        return static_cast<T>(static_cast<U>(bits));
    }

    // Calls `callback` once and returns the whole milliseconds it took (fraction cut off) as a
    // float. A missing callback is a NullReferenceError; the callback's own error passes on.
    static float GetExecTime(const std::function<void()>& callback);

    // The MD5 digest of the text's UTF-8 bytes, as 32 lower-case hexadecimal digits. A missing
    // text is an ArgumentNullError.
    static std::string GetMD5(TextArg sDataIn);

private:
    // Reads a text of decimal digits only, in range, the common case that needs no culture;
    // with a leading '-' when the culture's signs are the plain ones.
    template <class I>
    static bool ReadPlainDigits(std::string_view s, I& value) {
        if (s.empty()) return false;
        const char first = s.front();
        if (first < '0' || first > '9') {
            if (first != '-' || !Culture::CurrentHasPlainNumberSymbolsFast()) return false;
        }
        auto res = std::from_chars(s.data(), s.data() + s.size(), value);
        return res.ec == std::errc{} && res.ptr == s.data() + s.size();
    }

    // Reads a floating text that std::from_chars reads whole (no blanks around), in a culture
    // with plain symbols: a leading '+' is taken off, and the text must start with a digit or
    // '.' (after a '-'), which keeps from_chars's own infinity and not-a-number words out. A
    // group separator stops from_chars, and the full reading takes over. Out of range is 0.
    template <class F>
    static bool ReadPlainFloating(std::string_view s, F& value) {
        const char* p = s.data();
        const char* end = p + s.size();
        if (p == end) return false;
        if (*p == '+') ++p;
        const char* first = (p != end && *p == '-' && p == s.data()) ? p + 1 : p;
        if (first == end) return false;
        if (!((*first >= '0' && *first <= '9') || *first == '.')) return false;
        if (!Culture::CurrentHasPlainNumberSymbolsFast()) return false;
        F parsed = 0;
        auto res = std::from_chars(p, end, parsed, std::chars_format::general);
        if (res.ptr != end) return false;
        value = res.ec == std::errc{} ? parsed : 0;
        return true;
    }

    // The conversions of present texts; the inline forms above keep the text in registers.
    static std::int32_t ToIntOf(const char* data, std::size_t size);
    static std::int64_t ToLongOf(const char* data, std::size_t size);
    static float ToFloatOf(const char* data, std::size_t size);
    static double ToDoubleOf(const char* data, std::size_t size);
    static bool ToBoolOf(const char* data, std::size_t size);

    // The numbers an enumeration's underlying type holds.
    struct NumberRange {
        bool isSigned;
        std::int64_t min;   // used when signed
        std::uint64_t max;
    };
    // The value's bits (a negative number in two's complement).
    static std::uint64_t EnumParseValue(TextArg name, std::span<const EnumMember> members,
                                        const std::string& typeName, const NumberRange& range);
};

}  // namespace Tarnwick::Core
