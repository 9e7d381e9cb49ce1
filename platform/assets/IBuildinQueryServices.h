// The built-in-file query a package in online mode uses: does a file of a package ship
// inside the application? Called on the main thread, at most once per file and manifest.
// A "yes" is a hint only: the manager still checks the shipped file's size and hash against
// the manifest and downloads the file when they differ.
#pragma once

#include <string>

namespace Platform::Assets {

class IBuildinQueryServices {
public:
    virtual ~IBuildinQueryServices() = default;
    // `fileCRC` is the manifest's CRC-32 of the file as 8 lower-case hex digits.
    virtual bool Query(const std::string& packageName, const std::string& fileName,
                       const std::string& fileCRC) = 0;
};

}  // namespace Platform::Assets
