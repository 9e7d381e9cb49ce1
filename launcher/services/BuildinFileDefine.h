// The folder inside the application's resources in which the asset-package manager keeps a
// package's shipped files (one sub-folder per package).
#pragma once

namespace GameCode {

class BuildinFileDefine {
public:
    // The asset-package manager's own name for the folder (Platform::Assets::BuildinFolderName).
    static constexpr const char* RootFolderName = "BuildinFiles";
};

}  // namespace GameCode
