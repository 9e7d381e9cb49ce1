// Text conversions, enumeration lookup, timing and MD5 text of Utils.
#include "tarnwick/core/Utils.h"

#include <charconv>
#include <chrono>
#include <limits>
#include <system_error>

#include "tarnwick/core/Culture.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Md5.h"

namespace Tarnwick::Core {

namespace {

bool IsWhite(char c) {
    // The range covers tab, line feed, vertical tab, form feed and carriage return, whatever the C
    // locale is.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
    return s;
}

// Removes the prefix from s and returns true, or leaves s untouched and returns false.
bool TakePrefix(std::string_view& s, const std::string& prefix) {
    const std::size_t n = prefix.size();
    // An empty symbol counts as not found. Otherwise an empty group separator would match forever
    // in the loop of ParseFloating. The size test also makes front() below valid.
    if (n == 0 || s.size() < n) return false;
    // Most symbols are one byte: compare it without a library call.
    if (n == 1 ? s.front() != prefix.front() : s.compare(0, n, prefix) != 0) return false;
    s.remove_prefix(n);
    return true;
}

// Takes the culture's leading sign off `s`; true when it was the negative sign.
bool TakeSign(std::string_view& s, const NumberFormat& nf) {
    if (TakePrefix(s, nf.NegativeSign)) return true;
    // The result is dropped on purpose: a positive sign is consumed but changes nothing. At most
    // one sign is taken, so a second one makes the number unreadable.
    TakePrefix(s, nf.PositiveSign);
    return false;
}

// Reads the digits as an unsigned magnitude, then applies the sign. Text that isn't a whole
// number, or doesn't fit I, gives 0, so callers can't tell it from a real "0".
template <class I>
I ParseInteger(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    // Plain digits need no culture; a sign (or anything else) is read with the current one.
    if (!s.empty() && !IsDigit(s.front())) negative = TakeSign(s, Culture::Current().Number());
    std::uint64_t magnitude = 0;
    // from_chars on an unsigned type takes digits only: no sign, no blanks, no separators.
    auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    // The digits must reach the end of the text: "12a", a lone sign and an empty text all give 0,
    // as does a magnitude beyond 64 bits.
    if (s.empty() || res.ec != std::errc{} || res.ptr != s.data() + s.size()) return 0;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<I>::max());
    // The negative range reaches one further. For 32 bits the limit is 2147483647, or 2147483648
    // after a minus sign, so "-2147483648" is read while "2147483648" gives 0.
    if (magnitude > kMax + (negative ? 1 : 0)) return 0;
    // Negating while still unsigned avoids signed overflow at the lowest value, whose magnitude
    // has no positive counterpart in I.
    return negative ? static_cast<I>(0 - magnitude) : static_cast<I>(magnitude);
}

// Collects the characters of a floating text in the form from_chars reads: sign, digits,
// '.', digits, 'e', sign, digits. Short texts stay on the stack.
class NumberBuffer {
public:
    void Push(char c) {
        if (m_Size < sizeof m_Small) {
            m_Small[m_Size++] = c;
            return;
        }
        // Runs once, at the 65th character: the 64 stored ones move to the string. From then on
        // m_Large is not empty, which is how Begin picks the buffer, and m_Size keeps matching its
        // length.
        if (m_Large.empty()) m_Large.assign(m_Small, m_Size);
        m_Large += c;
        ++m_Size;
    }
    const char* Begin() const { return m_Large.empty() ? m_Small : m_Large.data(); }
    const char* End() const { return Begin() + m_Size; }

private:
    char m_Small[64];
    std::size_t m_Size = 0;
    std::string m_Large;
};

std::size_t TakeDigits(std::string_view& s, NumberBuffer& buf) {
    std::size_t n = 0;
    while (!s.empty() && IsDigit(s.front())) {
        buf.Push(s.front());
        s.remove_prefix(1);
        ++n;
    }
    return n;
}

// The fast path of ParseFloating for cultures with plain symbols: from_chars reads the same
// forms once a leading '+' is taken off and its own infinity and not-a-number words are kept
// out (the text must start with a digit or '.'). It stops at a group separator, which the
// plain symbols keep apart from every character it reads, and the full reading takes over.
template <class F>
bool ParsePlainFloating(std::string_view s, F& value) {
    const char* p = s.data();
    const char* end = p + s.size();
    // from_chars accepts a leading '-' but not '+', so the plus is skipped here while a minus is
    // left for it. After a plus, a minus is not looked past, so "+-5" is refused.
    const bool plus = p != end && *p == '+';
    if (plus) ++p;
    const char* first = (!plus && p != end && *p == '-') ? p + 1 : p;
    if (first == end || !(IsDigit(*first) || *first == '.')) return false;
    F parsed = 0;
    auto res = std::from_chars(p, end, parsed, std::chars_format::general);
    // False means "not read here", not "zero": the caller then tries the full reading. An
    // out-of-range number such as "1e999" is matched to its end, so it passes this test and
    // becomes 0 below.
    if (res.ptr != end) return false;
    value = res.ec == std::errc{} ? parsed : 0;  // out of range gives 0
    return true;
}

// Tries the fast path, then rebuilds the number in neutral form from the culture's symbols, and
// last compares the whole text with the culture's special words. Anything else gives 0.
template <class F>
F ParseFloating(std::string_view text) {
    const Culture& culture = Culture::Current();
    const NumberFormat& nf = culture.Number();
    const std::string_view trimmed = Trim(text);
    if (culture.HasPlainNumberSymbols()) {
        F value = 0;
        if (ParsePlainFloating(trimmed, value)) return value;
    }
    std::string_view s = trimmed;
    NumberBuffer buf;
    if (TakeSign(s, nf)) buf.Push('-');
    std::size_t intDigits = 0;
    for (;;) {
        std::size_t n = TakeDigits(s, buf);
        intDigits += n;
        // Separators are taken only after a digit, and group sizes aren't checked. With ',' as
        // separator, "1,234.5" is collected as "1234.5" and "1,2" as "12". Each further round
        // consumes a separator, so the loop ends.
        if (intDigits == 0 || !TakePrefix(s, nf.GroupSeparator)) break;
    }
    std::size_t fracDigits = 0;
    if (TakePrefix(s, nf.DecimalSeparator)) {
        buf.Push('.');
        fracDigits = TakeDigits(s, buf);
    }
    // One digit on either side of the decimal separator is enough: "5." and ".5" pass, a lone "."
    // doesn't.
    bool ok = intDigits + fracDigits > 0;
    if (ok && !s.empty() && (s.front() == 'e' || s.front() == 'E')) {
        s.remove_prefix(1);
        buf.Push('e');
        // A positive exponent sign is consumed without being stored, because from_chars needs
        // none. An exponent without digits, as in "1e", makes the text unreadable.
        if (TakeSign(s, nf)) buf.Push('-');
        ok = TakeDigits(s, buf) > 0;
    }
    if (ok && s.empty()) {
        F value = 0;
        auto res = std::from_chars(buf.Begin(), buf.End(), value, std::chars_format::general);
        if (res.ec == std::errc{} && res.ptr == buf.End()) return value;
        return 0;  // out of range
    }
    // Compared with the trimmed text, not s, from which a sign or more may already have been
    // taken. The match is exact, including case.
    if (trimmed == nf.PositiveInfinity) return std::numeric_limits<F>::infinity();
    if (trimmed == nf.NegativeInfinity) return -std::numeric_limits<F>::infinity();
    if (trimmed == nf.NaN) return std::numeric_limits<F>::quiet_NaN();
    return 0;
}

// Folds only ASCII letters, by adding 32, so the result doesn't depend on the current culture;
// other bytes must be equal.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Gives one result per input, in order, so an unreadable element doesn't shift the later ones. R
// can't be deduced and must be named by the caller.
template <class R, class S, class F>
std::vector<R> ConvertAll(std::span<const S> str, F convert) {
    std::vector<R> out;
    out.reserve(str.size());
    for (const S& s : str) out.push_back(convert(s));
    return out;
}

}  // namespace

std::int32_t Utils::ToIntOf(const char* data, std::size_t size) {
    return ParseInteger<std::int32_t>({data, size});
}
std::int64_t Utils::ToLongOf(const char* data, std::size_t size) {
    return ParseInteger<std::int64_t>({data, size});
}
float Utils::ToFloatOf(const char* data, std::size_t size) {
    return ParseFloating<float>({data, size});
}
double Utils::ToDoubleOf(const char* data, std::size_t size) {
    return ParseFloating<double>({data, size});
}
bool Utils::ToBoolOf(const char* data, std::size_t size) {
    // Only "true", in any letter case and with blanks around it, is true; "1" and "yes" are false.
    return EqualsIgnoreCase(Trim({data, size}), "true");
}

std::vector<std::int32_t> Utils::ToIntArray(std::span<const std::string> str) {
    // Passing the bare function name works only while ToInt has a single overload, since the
    // converter's type is deduced from it. The same holds for the other array conversions.
    return ConvertAll<std::int32_t>(str, &Utils::ToInt);
}
std::vector<std::int32_t> Utils::ToIntArray(std::span<const std::optional<std::string>> str) {
    return ConvertAll<std::int32_t>(str, &Utils::ToInt);
}
std::vector<std::int64_t> Utils::ToLongArray(std::span<const std::string> str) {
    return ConvertAll<std::int64_t>(str, &Utils::ToLong);
}
std::vector<std::int64_t> Utils::ToLongArray(std::span<const std::optional<std::string>> str) {
    return ConvertAll<std::int64_t>(str, &Utils::ToLong);
}
std::vector<float> Utils::ToFloatArray(std::span<const std::string> str) {
    return ConvertAll<float>(str, &Utils::ToFloat);
}
std::vector<float> Utils::ToFloatArray(std::span<const std::optional<std::string>> str) {
    return ConvertAll<float>(str, &Utils::ToFloat);
}
std::vector<double> Utils::ToDoubleArray(std::span<const std::string> str) {
    return ConvertAll<double>(str, &Utils::ToDouble);
}
std::vector<double> Utils::ToDoubleArray(std::span<const std::optional<std::string>> str) {
    return ConvertAll<double>(str, &Utils::ToDouble);
}
std::vector<bool> Utils::ToBoolArray(std::span<const std::string> str) {
    return ConvertAll<bool>(str, &Utils::ToBool);
}
std::vector<bool> Utils::ToBoolArray(std::span<const std::optional<std::string>> str) {
    return ConvertAll<bool>(str, &Utils::ToBool);
}

bool Utils::IsNullOrEmpty(TextArg str) {
    return !str || str->empty();
}

std::uint64_t Utils::EnumParseValue(TextArg name, std::span<const EnumMember> members,
                                    const std::string& typeName, const NumberRange& range) {
    if (!name) throw ArgumentNullError("value");
    std::string_view s = Trim(*name);
    if (s.empty()) {
        throw ArgumentError("Must specify valid information for parsing in the string.");
    }
    auto notFound = [&] {
        return ArgumentError("Requested value '" + std::string(*name) + "' was not found in " +
                             typeName + ".");
    };
    if (IsDigit(s.front()) || s.front() == '-' || s.front() == '+') {
        std::string_view digits = s.front() == '+' ? s.substr(1) : s;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (negative) digits.remove_prefix(1);
        // The magnitude, then the range of the underlying type: a number it cannot hold is
        // refused, never wrapped.
        std::uint64_t magnitude = 0;
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        if (digits.empty() || res.ec != std::errc{} || res.ptr != digits.data() + digits.size()) {
            throw notFound();
        }
        if (negative) {
            if (magnitude == 0) return 0;
            const std::uint64_t limit = range.isSigned ? 0 - static_cast<std::uint64_t>(range.min) : 0;
            if (magnitude > limit) throw notFound();
            return 0 - magnitude;
        }
        if (magnitude > range.max) throw notFound();
        return magnitude;
    }
    std::uint64_t value = 0;
    for (;;) {
        std::size_t comma = s.find(',');
        std::string_view part = Trim(s.substr(0, comma));
        const EnumMember* found = nullptr;
        for (const EnumMember& m : members) {
            if (m.Name == part) {
                found = &m;
                break;
            }
        }
        if (!found) throw notFound();
        value |= static_cast<std::uint64_t>(found->Value);
        if (comma == std::string_view::npos) break;
        s = s.substr(comma + 1);
    }
    return value;
}

float Utils::GetExecTime(const std::function<void()>& callback) {
    // A steady clock keeps changes of the system time out of the measurement.
    auto start = std::chrono::steady_clock::now();
    if (!callback) throw NullReferenceError();
    callback();
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The cast to whole milliseconds drops the fraction, so a run of 2.9 ms gives 2 and one under
    // a millisecond gives 0.
    return static_cast<float>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::string Utils::GetMD5(TextArg sDataIn) {
    if (!sDataIn) throw ArgumentNullError();
    Md5::Digest digest = Md5::Of(*sDataIn);  // std::string holds UTF-8 bytes already
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : digest) {
        // High half first, always two digits per byte: 0x05 becomes "05". The 16 digest bytes thus
        // fill the 32 reserved characters.
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

}  // namespace Tarnwick::Core
