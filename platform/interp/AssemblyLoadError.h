// The error raised when a game-code image cannot be loaded; its message says why (for a
// refusal of the dynamic loader, the loader's own text is included).
#pragma once

#include <stdexcept>
#include <string>

namespace Platform::Interp {

class AssemblyLoadError : public std::runtime_error {
public:
    explicit AssemblyLoadError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Platform::Interp
