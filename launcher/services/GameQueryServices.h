// The built-in-file query in the global namespace: answers whether a file of a package ships
// inside the application, through BuildinFileHelper::FileExists. The launcher hands the
// manager its own nested query (AssetPackageHelper), which answers the same way; this class
// carries the switch that decides whether that answer compares CRC texts.
#pragma once

#include <string>

#include "tarnwick/platform/assets/IBuildinQueryServices.h"

class GameQueryServices : public Platform::Assets::IBuildinQueryServices {
public:
    // Whether FileExists also compares the CRC texts; off at process start, and nothing in
    // the launcher sets it.
    static bool CompareFileCRC;

    // BuildinFileHelper::FileExists(packageName, fileName, fileCRC), unchanged.
    bool Query(const std::string& packageName, const std::string& fileName,
               const std::string& fileCRC) override;
};
