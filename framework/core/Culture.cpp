// Culture values, the per-thread current culture, casing and number texts.
#include "tarnwick/core/Culture.h"
#include "tarnwick/core/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

namespace Tarnwick::Core {

namespace internal {
// The number of threads whose current culture lacks plain number symbols, kept up to date by
// SetCurrent through each thread's OtherSymbolsMark.
std::atomic<int> g_ThreadsWithOtherNumberSymbols{0};
}  // namespace internal

namespace {

// Whether this thread counts in g_ThreadsWithOtherNumberSymbols; a thread that ends with such
// a culture current leaves the count.
struct OtherSymbolsMark {
    bool counted = false;
    // Only a change of state moves the count: going from one such culture to another adds nothing,
    // so a thread counts at most once and its exit takes back exactly what it added.
    void Set(bool other) {
        if (other == counted) return;
        counted = other;
        internal::g_ThreadsWithOtherNumberSymbols.fetch_add(other ? 1 : -1,
                                                            std::memory_order_relaxed);
    }
    ~OtherSymbolsMark() { Set(false); }
};
thread_local OtherSymbolsMark t_OtherSymbols;

// The owner of this thread's culture; t_CurrentRaw is a borrowed pointer to the same object, so
// the two must change together. Both null means the invariant culture.
thread_local std::shared_ptr<const Culture> t_Current;
// Read on every conversion: the library is loaded with the program, so the fast TLS model
// serves.
thread_local const Culture* t_CurrentRaw __attribute__((tls_model("initial-exec"))) = nullptr;



// Maps one code point to one code point. Letters outside the ranges below come back unchanged, as
// does U+00DF, whose capital form is two letters.
char32_t UpperOf(char32_t c, CasingRules casing) {
    if (c == U'i') return casing == CasingRules::Turkic ? U'\u0130' : U'I';
    if (c == U'\u0131') return U'I';
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c == U'\u00B5') return U'\u039C';
    // U+00F7 is the division sign, which sits among the letters but has no case.
    if (c >= U'\u00E0' && c <= U'\u00FE' && c != U'\u00F7') return c - 0x20;
    if (c == U'\u00FF') return U'\u0178';
    // Must precede the Greek range: subtracting 0x20 would give U+03A2, which is not a character.
    if (c == U'\u03C2') return U'\u03A3';  // final sigma
    if (c >= U'\u03B1' && c <= U'\u03C9') return c - 0x20;
    if (c >= U'\u0430' && c <= U'\u044F') return c - 0x20;
    if (c >= U'\u0450' && c <= U'\u045F') return c - 0x50;
    return c;
}

// Writes a finite value from its shortest scientific digits, in fixed notation for decimal
// exponents in [-4, precision) and in exponent notation otherwise.
std::string FormatShortest(std::string_view sci, int precision, const NumberFormat& nf) {
    // `sci` must be to_chars scientific text of a finite value, such as "-1.25e+01"; the code
    // relies on the 'e' being there.
    std::string out;
    std::size_t i = 0;
    if (sci[i] == '-') {
        out += nf.NegativeSign;
        ++i;
    }
    std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t k = i; k < ePos; ++k)
        if (sci[k] != '.') digits += sci[k];
    int exp = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    // With precision 15, 1e14 is written out in full and 1e15 becomes "1E+15"; at the low end
    // 0.0001 stays fixed and 0.00001 becomes "1E-05".
    if (exp < -4 || exp >= precision) {
        out += digits[0];
        if (digits.size() > 1) {
            out += nf.DecimalSeparator;
            out.append(digits, 1, std::string::npos);
        }
        out += 'E';
        out += exp < 0 ? nf.NegativeSign : nf.PositiveSign;
        int mag = exp < 0 ? -exp : exp;
        if (mag < 10) out += '0';
        out += std::to_string(mag);
        return out;
    }
    if (exp < 0) {
        out += '0';
        out += nf.DecimalSeparator;
        // For "1.23e-03" the digits are "123" and exp is -3, so two zeros follow the separator:
        // 0.00123.
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
        return out;
    }
    // The count of digits before the separator. "1.5e+03" has digits "15" and intLen 4, so two
    // zeros are added: 1500. "1.25e+01" has intLen 2 and is split into 12 and 5.
    auto intLen = static_cast<std::size_t>(exp + 1);
    if (digits.size() <= intLen) {
        out += digits;
        out.append(intLen - digits.size(), '0');
    } else {
        out.append(digits, 0, intLen);
        out += nf.DecimalSeparator;
        out.append(digits, intLen, std::string::npos);
    }
    return out;
}

template <class F>
std::string FormatFloating(F value, int precision, const NumberFormat& nf) {
    // NaN, the infinities and zero leave here, since the first two have no exponent text to parse.
    // Negative zero equals zero, so only signbit tells it apart.
    if (std::isnan(value)) return nf.NaN;
    if (std::isinf(value)) return value > 0 ? nf.PositiveInfinity : nf.NegativeInfinity;
    if (value == 0) return std::signbit(value) ? nf.NegativeSign + "0" : "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return FormatShortest(std::string_view(buf, res.ptr - buf), precision, nf);
}

}  // namespace

Culture::Culture(std::string name, NumberFormat number, CasingRules casing)
    : m_Name(std::move(name)), m_Number(std::move(number)), m_Casing(casing) {
    // Reads the member, as the `number` parameter has already been moved from.
    const std::string& g = m_Number.GroupSeparator;
    // The group separator must be one byte that cannot be mistaken for part of a number; a
    // multi-byte one, such as a no-break space in UTF-8, makes the culture not plain.
    m_PlainNumbers = m_Number.DecimalSeparator == "." && m_Number.PositiveSign == "+" &&
                     m_Number.NegativeSign == "-" && g.size() == 1 && g != "." && g != "+" &&
                     g != "-" && g != "e" && g != "E" && !(g[0] >= '0' && g[0] <= '9');
}

const Culture& Culture::Invariant() {
    static const Culture* invariant = new Culture("", NumberFormat{});  // never destroyed
    return *invariant;
}

const Culture& Culture::Current() {
    return t_CurrentRaw ? *t_CurrentRaw : Invariant();
}

void Culture::SetCurrent(std::shared_ptr<const Culture> culture) {
    // The mark and the raw pointer are set from `culture` before the move below empties it. A null
    // culture counts as plain.
    t_OtherSymbols.Set(culture && !culture->HasPlainNumberSymbols());
    t_CurrentRaw = culture.get();
    t_Current = std::move(culture);
}

Culture::Scope::Scope(std::shared_ptr<const Culture> culture) : m_Previous(t_Current) {
    SetCurrent(std::move(culture));
}

// Restores the culture of the thread it runs on, so a scope must end on the thread that opened it,
// and nested scopes in reverse order.
Culture::Scope::~Scope() {
    SetCurrent(std::move(m_Previous));
}

std::string Culture::ToUpper(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8(text, i, cp);
        // A byte that does not decode is copied as it is, so malformed text passes through without
        // loss.
        if (len == 0) {
            out += text[i++];
            continue;
        }
        char32_t up = UpperOf(cp, m_Casing);
        if (up == cp) {
            out.append(text.substr(i, len));
        } else {
            AppendUtf8(out, up);
        }
        i += len;
    }
    return out;
}

std::string Culture::FormatInteger(std::int64_t value) const {
    char buf[24];
    // Negated as unsigned because the lowest int64 has no positive counterpart: it wraps to
    // 9223372036854775808, the right magnitude.
    std::uint64_t mag =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    auto res = std::to_chars(buf, buf + sizeof buf, mag);
    std::string out = value < 0 ? m_Number.NegativeSign : std::string();
    out.append(buf, res.ptr);
    return out;
}

std::string Culture::FormatDouble(double value) const {
    // The 15 only chooses between fixed and exponent notation; it does not round. 0.1 + 0.2 still
    // prints all 17 digits, 0.30000000000000004.
    return FormatFloating(value, 15, m_Number);
}

std::string Culture::FormatFloat(float value) const {
    return FormatFloating(value, 7, m_Number);
}

}  // namespace Tarnwick::Core
