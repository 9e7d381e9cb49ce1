// Culture: the number symbols and upper-casing rules that text conversions and property texts
// follow. Every thread has a current culture, the invariant culture until the thread sets
// another one; the conversions read the calling thread's current culture at each call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Tarnwick::Core {

namespace internal {
// How many threads have a current culture whose number symbols are not plain. While none has,
// every thread reads numbers as std::from_chars does, and the conversions skip the culture.
extern std::atomic<int> g_ThreadsWithOtherNumberSymbols;
}  // namespace internal

// The symbols of a culture's number format. Every symbol is a UTF-8 text; the separators and
// signs may be longer than one byte.
struct NumberFormat {
    std::string DecimalSeparator = ".";
    std::string GroupSeparator = ",";
    std::string PositiveSign = "+";
    std::string NegativeSign = "-";
    std::string PositiveInfinity = "Infinity";
    std::string NegativeInfinity = "-Infinity";
    std::string NaN = "NaN";
};

// How a culture upper-cases the small letters i (U+0069) and dotless i (U+0131).
enum class CasingRules {
    Default,  // i -> I, dotless i -> I
    Turkic,   // i -> dotted capital I (U+0130), dotless i -> I
};

class Culture {
public:
    Culture(std::string name, NumberFormat number, CasingRules casing = CasingRules::Default);

    // The culture that depends on no language: the symbols of NumberFormat's defaults and the
    // default casing. Lives for the whole process.
    static const Culture& Invariant();

    // The calling thread's current culture (the invariant culture until SetCurrent).
    static const Culture& Current();
    // Makes `culture` the calling thread's current culture; null restores the invariant one.
    // The thread keeps a share of the culture while it is current.
    static void SetCurrent(std::shared_ptr<const Culture> culture);
    // True when the calling thread's current culture has plain number symbols (see
    // HasPlainNumberSymbols); a cheap test that may say false when only another thread's
    // culture is not plain.
    static bool CurrentHasPlainNumberSymbolsFast() {
        return internal::g_ThreadsWithOtherNumberSymbols.load(std::memory_order_relaxed) == 0;
    }

    // Sets a thread's current culture for the lifetime of the scope, then restores the one
    // that was current before.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<const Culture> culture);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<const Culture> m_Previous;
    };

    const std::string& Name() const { return m_Name; }
    const NumberFormat& Number() const { return m_Number; }
    // True when the decimal separator is ".", the signs are "+" and "-" and the group separator
    // is one other byte: a number text without that byte then reads as std::from_chars reads it.
    bool HasPlainNumberSymbols() const { return m_PlainNumbers; }
    CasingRules Casing() const { return m_Casing; }

    // Upper-cases UTF-8 text by this culture's rules: ASCII, Latin-1, basic Greek and
    // Cyrillic letters and the two small i. Other characters, and bytes that are not valid
    // UTF-8, are copied unchanged.
    std::string ToUpper(std::string_view text) const;

    // Number texts in this culture's symbols. Integers have no group separators; floating
    // values are written with the fewest digits that read back to the same value, in fixed
    // notation for decimal exponents from -4 up to the type's precision and with an exponent
    // ("1.5E+20", "1E-07") otherwise.
    std::string FormatInteger(std::int64_t value) const;
    std::string FormatDouble(double value) const;
    std::string FormatFloat(float value) const;

private:
    std::string m_Name;
    NumberFormat m_Number;
    CasingRules m_Casing;
    bool m_PlainNumbers;
};

}  // namespace Tarnwick::Core
