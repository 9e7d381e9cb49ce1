#include "tarnwick/launcher/services/BuildTarget.h"

#include <cctype>
#include <charconv>

#include "tarnwick/core/Errors.h"

namespace GameCode {
namespace {

// Covers the space and the codes 9 to 13 (tab to carriage return), whatever the locale.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::string ToString(BuildTarget value) {
    return Tarnwick::Core::EnumKey(value).ToString();
}

BuildTarget ParseBuildTarget(const std::optional<std::string>& text) {
    using Tarnwick::Core::ArgumentError;
    if (!text) throw Tarnwick::Core::ArgumentNullError("value");
    std::string_view s = *text;
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    if (s.empty())
        throw ArgumentError(
            "Must specify valid information for parsing in the string. (Parameter 'value')");

    // A number: an optional sign, then decimal digits only.
    std::string_view digits = s.front() == '+' ? s.substr(1) : s;
    // Allows one sign only. The plus is stripped because from_chars rejects it, while a minus
    // stays in digits. "+-5" leaves "-5" here, which does not start with a digit, so it goes on to
    // the name search and fails.
    std::string_view unsigned_part =
        s.front() != '+' && !digits.empty() && digits.front() == '-' ? digits.substr(1) : digits;
    if (!unsigned_part.empty() && std::isdigit(static_cast<unsigned char>(unsigned_part.front()))) {
        std::int32_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc::result_out_of_range)
            throw ArgumentError("Value '" + *text + "' is outside the range of BuildTarget.");
        // The whole text must be consumed: "12x" stops at the x and is then looked up as a name.
        if (ec == std::errc() && end == digits.data() + digits.size())
            return static_cast<BuildTarget>(value);
    }
    for (const auto& m : kBuildTargetMembers)
        if (m.Name == s) return static_cast<BuildTarget>(m.Value);
    throw ArgumentError("Requested value '" + *text + "' was not found.");
}

}  // namespace GameCode
