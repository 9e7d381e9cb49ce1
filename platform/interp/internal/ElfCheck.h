// The first test of a game-code image, before anything maps it: is it a complete ELF shared
// object for this machine? Internal.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Platform::Interp::internal {

// Empty when the image is a shared object for this machine whose mapped segments all lie
// inside it, else the reason.
std::string CheckElfHeader(std::span<const std::uint8_t> image);

}  // namespace Platform::Interp::internal
