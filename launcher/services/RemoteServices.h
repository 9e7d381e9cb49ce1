// The remote-address service the launcher hands to the asset-package manager: a file's
// address is the host address, one "/", then the file name, joined as plain text (no slash
// added or removed at the seam).
#pragma once

#include <string>

#include "tarnwick/platform/assets/IRemoteServices.h"
#include "tarnwick/launcher/services/AssetPackageHelper.h"

namespace GameCode {

class AssetPackageHelper::RemoteServices : public Platform::Assets::IRemoteServices {
public:
    RemoteServices(std::string defaultHostServer, std::string fallbackHostServer)
        : _defaultHostServer(std::move(defaultHostServer)),
          _fallbackHostServer(std::move(fallbackHostServer)) {}

    std::string GetRemoteMainURL(const std::string& fileName) override;
    std::string GetRemoteFallbackURL(const std::string& fileName) override;

private:
    const std::string _defaultHostServer;
    const std::string _fallbackHostServer;
};

}  // namespace GameCode
