// Where a package's files shipped inside the application live: below the resource folder,
// in BuildinFolderName/<package>/, with the package's version file and manifest beside its
// files (offline mode reads all three from there).
#pragma once

#include <filesystem>
#include <string>

#include "tarnwick/platform/engine/Resources.h"

namespace Platform::Assets {

inline constexpr const char* BuildinFolderName = "BuildinFiles";

inline std::filesystem::path BuildinPackageFolder(const std::string& packageName) {
    return Engine::Resources::Root() / BuildinFolderName / packageName;
}

}  // namespace Platform::Assets
