// Mapping game-code images from memory.
#include "tarnwick/platform/interp/internal/ImageMapper.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/WriteAll.h"

namespace Platform::Interp::internal {

namespace {


// dlerror clears the text it returns, so this is called once for each failure. It may return null,
// from which no std::string can be built.
std::string LoaderError() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown error of the dynamic loader";
}

// An open in-memory file holding the image, or -1 when this system offers none.
int WriteMemoryFile(std::span<const std::uint8_t> image) {
    int fd = ::memfd_create("tarnwick-assembly", MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // dlopen will open the file by its path, so a descriptor alone is not enough: without a usable
    // /proc the probe fails and MapImage turns to a temporary file.
    if (!Platform::Engine::WriteAll(fd, image.data(), image.size()) || ::access(path.c_str(), R_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Takes over the descriptor: closed when the loader refuses the image, otherwise handed on open in
// the result.
MappedImage MapFromMemory(int fd) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW makes a missing symbol fail here rather than at its first call; RTLD_LOCAL keeps
    // the image's symbols out of the lookups of libraries loaded later.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::string error = LoaderError();
        ::close(fd);
        throw AssemblyLoadError("the dynamic loader refused the image: " + error);
    }
    return MappedImage{handle, fd};
}

MappedImage MapFromTemporaryFile(std::span<const std::uint8_t> image) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path folder = Platform::Engine::Application::PersistentDataPath();
    // The random part alone could repeat once an earlier file is gone. The counter keeps names
    // distinct within the process, and the process id separates processes sharing the folder.
    std::string pattern = (folder / (".assembly-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(counter++) + "-XXXXXX"))
                              .string();
    // mkstemp replaces the X's in place, so from here on `pattern` holds the real path.
    int fd = ::mkstemp(pattern.data());  // 0600: private to this user
    if (fd < 0)
        throw AssemblyLoadError("cannot write the image to a temporary file in " + folder.string() +
                                ": " + std::strerror(errno));
    bool written = Platform::Engine::WriteAll(fd, image.data(), image.size());
    // Saved at once, because close may overwrite errno.
    int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(pattern.c_str());
        throw AssemblyLoadError("cannot write the image to a temporary file: " +
                                std::string(std::strerror(writeError)));
    }
    void* handle = ::dlopen(pattern.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The name is removed whether or not loading worked; pages already mapped stay valid without
    // it.
    std::string error = handle != nullptr ? "" : LoaderError();
    ::unlink(pattern.c_str());
    if (handle == nullptr)
        throw AssemblyLoadError("the dynamic loader refused the image: " + error);
    return MappedImage{handle, -1};
}

}  // namespace

MappedImage MapImage(std::span<const std::uint8_t> image, ImageStorage storage) {
    if (storage == ImageStorage::MemoryFile) {
        int fd = WriteMemoryFile(image);
        // Only a failure to create the memory file leads to the temporary file. An image the
        // loader refuses throws from here and is not tried again.
        if (fd >= 0) return MapFromMemory(fd);
    }
    return MapFromTemporaryFile(image);
}

}  // namespace Platform::Interp::internal
