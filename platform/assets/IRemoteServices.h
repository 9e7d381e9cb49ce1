// The remote-address service a package in online mode uses: the address of a file on the
// main host and on the fallback host. Called on the main thread.
#pragma once

#include <string>

namespace Platform::Assets {

class IRemoteServices {
public:
    virtual ~IRemoteServices() = default;
    // The file's address on the main host; tried first.
    virtual std::string GetRemoteMainURL(const std::string& fileName) = 0;
    // The file's address on the fallback host; tried when the main host fails.
    virtual std::string GetRemoteFallbackURL(const std::string& fileName) = 0;
};

}  // namespace Platform::Assets
