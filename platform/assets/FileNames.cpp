#include "assets/FileNames.h"

namespace Platform::Assets {
namespace {
bool Plain(std::string_view s, std::size_t maxLength) {
    if (s.empty() || s.size() > maxLength || s.front() == '.') return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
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
