// The interface version of this build: the version of the programming interface that the
// application's libraries (the framework and the platform layers) offer to game code. Game
// modules and metadata images name the version they were made for; only this one is accepted.
// Raise it whenever a change to those libraries breaks code built against the earlier ones.
#pragma once

#include <cstdint>

namespace Platform::Interp {

inline constexpr std::uint32_t InterfaceVersion = 1;

}  // namespace Platform::Interp
