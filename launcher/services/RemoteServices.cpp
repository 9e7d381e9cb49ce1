#include "services/RemoteServices.h"

namespace GameCode {

std::string AssetPackageHelper::RemoteServices::GetRemoteMainURL(const std::string& fileName) {
    return _defaultHostServer + "/" + fileName;
}

std::string AssetPackageHelper::RemoteServices::GetRemoteFallbackURL(const std::string& fileName) {
    return _fallbackHostServer + "/" + fileName;
}

}  // namespace GameCode
