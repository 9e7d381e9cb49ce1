// The build target: which flavour of the application this build is (debug or store, Android
// or iOS). Its name goes to the version service, its first letter into the version label.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tarnwick/core/EnumKey.h"

namespace GameCode {

// Stored as a 32-bit signed integer; no name has the value 0, and a value without a name is
// still a valid value (it prints as its number).
enum class BuildTarget : std::int32_t {
    DEBUG_ANDROID = 1,
    DEBUG_IOS = 2,
    GOOGLE_ANDROID = 3,
    APPLE_IOS = 4,
};

inline constexpr std::array<Tarnwick::Core::EnumMember, 4> kBuildTargetMembers{{
    {1, "DEBUG_ANDROID"},
    {2, "DEBUG_IOS"},
    {3, "GOOGLE_ANDROID"},
    {4, "APPLE_IOS"},
}};

constexpr std::span<const Tarnwick::Core::EnumMember> EnumMembers(BuildTarget) {
    return kBuildTargetMembers;
}

// The member name of `value`, or its decimal text when no member has it ("9").
std::string ToString(BuildTarget value);

// Parses a build target from text: a member name matched with exact case, or a decimal
// integer (optional sign), taken as the value even when no name has it; blanks around either
// are ignored. Absent text is an ArgumentNullError; empty text, an unknown name, or a number
// that does not fit 32 bits is an ArgumentError.
BuildTarget ParseBuildTarget(const std::optional<std::string>& text);

}  // namespace GameCode
