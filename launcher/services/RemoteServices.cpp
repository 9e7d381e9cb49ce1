#include "tarnwick/launcher/services/RemoteServices.h"

#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

std::string AssetPackageHelper::RemoteServices::GetRemoteMainURL(const std::string& fileName) {
    if (auto patch =
            PatchHook::Find<"GameCode-AssetPackageHelper-RemoteServices-GetRemoteMainURL0">())
        return patch->Invoke<std::string>(this, fileName);
    // A host of "h/" and a file "a" give "h//a".
    return _defaultHostServer + "/" + fileName;
}

std::string AssetPackageHelper::RemoteServices::GetRemoteFallbackURL(const std::string& fileName) {
    if (auto patch =
            PatchHook::Find<"GameCode-AssetPackageHelper-RemoteServices-GetRemoteFallbackURL0">())
        return patch->Invoke<std::string>(this, fileName);
    return _fallbackHostServer + "/" + fileName;
}

}  // namespace GameCode
