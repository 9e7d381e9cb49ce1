// Lower-case hexadecimal digits, as the platform layers write bytes in text: digests, the
// \xHH of escaped control characters, the %HH of form encoding.
#pragma once

#include <string>

namespace Platform::Engine {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// Appends the two digits of `byte`.
inline void AppendHex(std::string& out, unsigned char byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

}  // namespace Platform::Engine
