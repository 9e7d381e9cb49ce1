/*
 * Looks up each byte of a name in a compile-time table; the public checks share one routine and
 * differ only in their length limit.
 */
#include "tarnwick/platform/assets/FileNames.h"

namespace Platform::Assets {
namespace {
struct PlainTable {
    bool ok[256];
    constexpr PlainTable() : ok() {
        for (int c = 0; c < 256; ++c)
            ok[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    }
};
constexpr PlainTable kPlain;

bool Plain(std::string_view s, std::size_t maxLength) {
    // The empty test comes first because front() needs a character. Refusing a leading dot rules
    // out "." and "..", while "a..b" passes.
    if (s.empty() || s.size() > maxLength || s.front() == '.') return false;
    for (char c : s)
        if (!kPlain.ok[static_cast<unsigned char>(c)]) return false;
    return true;
}
}  // namespace

bool IsPlainFileName(std::string_view name) {
    return Plain(name, 200);
}
bool IsPlainVersion(std::string_view version) {
    return Plain(version, 64);
}
bool IsPlainPackageName(std::string_view name) {
    return Plain(name, 64);
}

}  // namespace Platform::Assets
