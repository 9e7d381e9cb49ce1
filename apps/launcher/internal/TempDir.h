// A new, empty temporary folder that is removed with everything in it when its owner ends.
#pragma once

#include <filesystem>
#include <string>

namespace Launcher::internal {

class TempDir {
public:
    // Makes "<system temp>/<prefix>XXXXXX"; throws std::runtime_error when it cannot.
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

}  // namespace Launcher::internal
