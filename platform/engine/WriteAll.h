// Writing a whole buffer to a file descriptor: partial writes go on where they stopped and
// interrupted ones are repeated. Safe to call from a signal handler (it uses write only).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace Platform::Engine {

namespace internal {
// Calls `write(p, n, done)` (done: the bytes written so far) until all `size` bytes are out.
template <class Write>
inline bool WriteWhole(Write write, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(p + done, size - done, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace internal

// Writes `size` bytes from `data`; false when a write fails (errno tells why).
inline bool WriteAll(int fd, const void* data, std::size_t size) {
    return internal::WriteWhole(
        [fd](const char* p, std::size_t n, std::size_t) { return ::write(fd, p, n); }, data,
        size);
}

// The same at `offset` of the file (pwrite), leaving the file position as it is.
inline bool WriteAllAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
    return internal::WriteWhole(
        [fd, offset](const char* p, std::size_t n, std::size_t done) {
            return ::pwrite(fd, p, n, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        },
        data, size);
}

}  // namespace Platform::Engine
