/*
 * Ties the life of a uniquely named folder to an object.
 */
#include "internal/TempDir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Launcher::internal {

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder: " +
                                 std::string(std::strerror(errno)));
    m_Path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failures without throwing from the destructor.
    std::filesystem::remove_all(m_Path, ec);
}

}  // namespace Launcher::internal
