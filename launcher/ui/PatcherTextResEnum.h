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

// The numbers of the texts in the section Patcher that the driver's dialogs show (text 0 is
// not used by the launcher).
struct PatcherText {
    PatcherText() = delete;
    static constexpr int VersionCheckFailed = 1;    // message
    static constexpr int QuitButton = 2;            // every failure dialog
    static constexpr int RetryButton = 3;           // version check, download
    static constexpr int UpdateRequired = 4;        // message: a newer build must be installed
    static constexpr int UpdateButton = 5;
    static constexpr int ResourceLoadFailed = 6;    // message: patch, metadata or game code
    static constexpr int ManifestUpdateFailed = 7;  // message
    static constexpr int DownloadFailed = 8;        // message: a file failed to download
};

}  // namespace GameCode
