// MD5 digest (RFC 1321) of a byte sequence. Used for content hashes and request signatures,
// not for security. Incremental: Update any number of times, then Final once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Tarnwick::Core {

class Md5 {
public:
    using Digest = std::array<std::uint8_t, 16>;

    Md5();
    void Update(const void* data, std::size_t size);
    // Finishes the digest; the object must not be updated afterwards.
    Digest Final();

    // The digest of one byte sequence.
    static Digest Of(std::string_view bytes);

private:
    void Block(const std::uint8_t* block);
    // Runs `count` consecutive 64-byte blocks.
    void Blocks(const std::uint8_t* p, std::size_t count);

    std::uint32_t m_State[4];
    std::uint64_t m_Length = 0;  // bytes hashed so far
    std::uint8_t m_Buffer[64];
    std::size_t m_Buffered = 0;
};

}  // namespace Tarnwick::Core
