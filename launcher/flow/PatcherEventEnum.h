// The launcher's events: the keys of the driver's event hub. Every one is raised at once
// (TriggerEvent); DownloadProgress carries one float from 0 to 1, DownloadFail the failed
// file's name, the others an empty argument array.
#pragma once

#include <span>

#include "tarnwick/core/EnumKey.h"

namespace GameCode {

enum class PatcherEventEnum {
    GetVersionFail = 0,
    ForceUpdateApk = 1,
    ResourceFail = 2,
    UpdateManifestFail = 3,
    BeginDownload = 4,
    DownloadProgress = 5,
    DownloadFail = 6,
    EndDownload = 7,
};

inline constexpr Tarnwick::Core::EnumMember kPatcherEventEnumMembers[] = {
    {0, "GetVersionFail"}, {1, "ForceUpdateApk"},   {2, "ResourceFail"}, {3, "UpdateManifestFail"},
    {4, "BeginDownload"},  {5, "DownloadProgress"}, {6, "DownloadFail"}, {7, "EndDownload"},
};

constexpr std::span<const Tarnwick::Core::EnumMember> EnumMembers(PatcherEventEnum) {
    return kPatcherEventEnumMembers;
}

}  // namespace GameCode
