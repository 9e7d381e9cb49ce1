// The sections of a language text resource; section number i is named after the member
// whose value is i.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tarnwick/core/EnumKey.h"

namespace GameCode {

enum class PatcherTextResEnum : std::int32_t {
    Patcher = 0,  // the launcher's dialog texts
};

inline constexpr std::array<Tarnwick::Core::EnumMember, 1> kPatcherTextResMembers{{
    {0, "Patcher"},
}};

constexpr std::span<const Tarnwick::Core::EnumMember> EnumMembers(PatcherTextResEnum) {
    return kPatcherTextResMembers;
}

}  // namespace GameCode
