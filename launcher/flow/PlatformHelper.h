// The platform folder name used in the asset locations of downloaded code.
#pragma once

#include <string>

namespace GameCode {

class PlatformHelper {
public:
    PlatformHelper() = delete;

    // Always "Android": the package is built for that folder, whatever runs the launcher.
    static std::string GetPlatformString();
};

}  // namespace GameCode
