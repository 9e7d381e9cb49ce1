#include "ui/LangHelper.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Application.h"
#include "engine/Preferences.h"

namespace GameCode {
namespace {

using Platform::Engine::SystemLanguage;

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal 32-bit integer with blanks around it and an optional sign; 0 when it does not
// parse or does not fit.
std::int32_t ParseIndex(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return 0;
    std::int64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL) return 0;
    }
    if (!negative && magnitude > 2147483647LL) return 0;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

int IndexOfSystemLanguage() {
    switch (Platform::Engine::Application::GetSystemLanguage()) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseTraditional:
            return 0;
        case SystemLanguage::ChineseSimplified:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

int LangHelper::GetLangIndex() {
    using Platform::Engine::Preferences;
    int index = ParseIndex(Preferences::GetString("Lang", "-1"));
    if (index != -1) return index;
    index = IndexOfSystemLanguage();
    Preferences::SetString("Lang", std::to_string(index));
    return index;
}

}  // namespace GameCode
