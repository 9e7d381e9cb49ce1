// MD5 as written in RFC 1321: 64-byte blocks, four rounds of sixteen steps, the steps written
// out so the state stays in registers from block to block.
#include "tarnwick/core/Md5.h"

#include <algorithm>
#include <cstring>

namespace Tarnwick::Core {

namespace {

// Computes a 16-byte digest by folding input into four 32-bit state words, 64 bytes at a time.
// Update tops up a partly filled buffer first, runs whole blocks straight from the caller's
// memory, and keeps the remainder for the next call. Final pads through Update itself, so the last
// one or two blocks take the same path, then writes the state out. Between calls the buffer holds
// 0 to 63 bytes, and the padding arithmetic relies on that.
inline std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Reads a little-endian word on either byte order. The copy through memcpy matters because Blocks
// reads directly from caller data, which need not be aligned for 32-bit access.
inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

// The four round functions, written so each needs few operations on the critical path.
#define TW_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Bitwise choice: where a bit of z is 1 the result takes x, otherwise y. For z = 1, y ^ (x ^ y)
// leaves x; for z = 0, the masked part vanishes and y remains.
#define TW_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define TW_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define TW_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements and names `a` several times, so it must stand as a full statement
// inside braces and be given plain variables. The shift must stay within 1 to 31, since Rotl would
// otherwise shift a 32-bit value by 32.
#define TW_MD5_STEP(f, a, b, c, d, m, k, s) \
    a += f(b, c, d) + (m) + (k);            \
    a = Rotl(a, s) + (b)

}  // namespace

Md5::Md5() : m_State{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Block(const std::uint8_t* block) {
    Blocks(block, 1);
}

// Keeps the state in locals over the whole run and stores it once at the end. A count of 0 leaves
// the state as it was.
void Md5::Blocks(const std::uint8_t* p, std::size_t count) {
    std::uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    for (; count > 0; --count, p += 64) {
        std::uint32_t m[16];
        for (int i = 0; i < 16; ++i) m[i] = Load32(p + 4 * i);
        // The state before this block is kept because it is added back after the 64 steps.
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        // The variables change roles from step to step instead of being moved: each step updates
        // its first argument, and the next step reads that result as its second. After four steps
        // the order is a, b, c, d again. This round takes the words in order.
        TW_MD5_STEP(TW_MD5_F, a, b, c, d, m[0], 0xd76aa478, 7);
        TW_MD5_STEP(TW_MD5_F, d, a, b, c, m[1], 0xe8c7b756, 12);
        TW_MD5_STEP(TW_MD5_F, c, d, a, b, m[2], 0x242070db, 17);
        TW_MD5_STEP(TW_MD5_F, b, c, d, a, m[3], 0xc1bdceee, 22);
        TW_MD5_STEP(TW_MD5_F, a, b, c, d, m[4], 0xf57c0faf, 7);
        TW_MD5_STEP(TW_MD5_F, d, a, b, c, m[5], 0x4787c62a, 12);
        TW_MD5_STEP(TW_MD5_F, c, d, a, b, m[6], 0xa8304613, 17);
        TW_MD5_STEP(TW_MD5_F, b, c, d, a, m[7], 0xfd469501, 22);
        TW_MD5_STEP(TW_MD5_F, a, b, c, d, m[8], 0x698098d8, 7);
        TW_MD5_STEP(TW_MD5_F, d, a, b, c, m[9], 0x8b44f7af, 12);
        TW_MD5_STEP(TW_MD5_F, c, d, a, b, m[10], 0xffff5bb1, 17);
        TW_MD5_STEP(TW_MD5_F, b, c, d, a, m[11], 0x895cd7be, 22);
        TW_MD5_STEP(TW_MD5_F, a, b, c, d, m[12], 0x6b901122, 7);
        TW_MD5_STEP(TW_MD5_F, d, a, b, c, m[13], 0xfd987193, 12);
        TW_MD5_STEP(TW_MD5_F, c, d, a, b, m[14], 0xa679438e, 17);
        TW_MD5_STEP(TW_MD5_F, b, c, d, a, m[15], 0x49b40821, 22);

        // Second round: step i, counted from 0, reads word (1 + 5i) mod 16, so step 3 reads word
        // 0. Each word is still used exactly once.
        TW_MD5_STEP(TW_MD5_G, a, b, c, d, m[1], 0xf61e2562, 5);
        TW_MD5_STEP(TW_MD5_G, d, a, b, c, m[6], 0xc040b340, 9);
        TW_MD5_STEP(TW_MD5_G, c, d, a, b, m[11], 0x265e5a51, 14);
        TW_MD5_STEP(TW_MD5_G, b, c, d, a, m[0], 0xe9b6c7aa, 20);
        TW_MD5_STEP(TW_MD5_G, a, b, c, d, m[5], 0xd62f105d, 5);
        TW_MD5_STEP(TW_MD5_G, d, a, b, c, m[10], 0x02441453, 9);
        TW_MD5_STEP(TW_MD5_G, c, d, a, b, m[15], 0xd8a1e681, 14);
        TW_MD5_STEP(TW_MD5_G, b, c, d, a, m[4], 0xe7d3fbc8, 20);
        TW_MD5_STEP(TW_MD5_G, a, b, c, d, m[9], 0x21e1cde6, 5);
        TW_MD5_STEP(TW_MD5_G, d, a, b, c, m[14], 0xc33707d6, 9);
        TW_MD5_STEP(TW_MD5_G, c, d, a, b, m[3], 0xf4d50d87, 14);
        TW_MD5_STEP(TW_MD5_G, b, c, d, a, m[8], 0x455a14ed, 20);
        TW_MD5_STEP(TW_MD5_G, a, b, c, d, m[13], 0xa9e3e905, 5);
        TW_MD5_STEP(TW_MD5_G, d, a, b, c, m[2], 0xfcefa3f8, 9);
        TW_MD5_STEP(TW_MD5_G, c, d, a, b, m[7], 0x676f02d9, 14);
        TW_MD5_STEP(TW_MD5_G, b, c, d, a, m[12], 0x8d2a4c8a, 20);

        // Third round: step i reads word (5 + 3i) mod 16, giving 5, 8, 11, 14, 1 and so on.
        TW_MD5_STEP(TW_MD5_H, a, b, c, d, m[5], 0xfffa3942, 4);
        TW_MD5_STEP(TW_MD5_H, d, a, b, c, m[8], 0x8771f681, 11);
        TW_MD5_STEP(TW_MD5_H, c, d, a, b, m[11], 0x6d9d6122, 16);
        TW_MD5_STEP(TW_MD5_H, b, c, d, a, m[14], 0xfde5380c, 23);
        TW_MD5_STEP(TW_MD5_H, a, b, c, d, m[1], 0xa4beea44, 4);
        TW_MD5_STEP(TW_MD5_H, d, a, b, c, m[4], 0x4bdecfa9, 11);
        TW_MD5_STEP(TW_MD5_H, c, d, a, b, m[7], 0xf6bb4b60, 16);
        TW_MD5_STEP(TW_MD5_H, b, c, d, a, m[10], 0xbebfbc70, 23);
        TW_MD5_STEP(TW_MD5_H, a, b, c, d, m[13], 0x289b7ec6, 4);
        TW_MD5_STEP(TW_MD5_H, d, a, b, c, m[0], 0xeaa127fa, 11);
        TW_MD5_STEP(TW_MD5_H, c, d, a, b, m[3], 0xd4ef3085, 16);
        TW_MD5_STEP(TW_MD5_H, b, c, d, a, m[6], 0x04881d05, 23);
        TW_MD5_STEP(TW_MD5_H, a, b, c, d, m[9], 0xd9d4d039, 4);
        TW_MD5_STEP(TW_MD5_H, d, a, b, c, m[12], 0xe6db99e5, 11);
        TW_MD5_STEP(TW_MD5_H, c, d, a, b, m[15], 0x1fa27cf8, 16);
        TW_MD5_STEP(TW_MD5_H, b, c, d, a, m[2], 0xc4ac5665, 23);

        // Fourth round: step i reads word 7i mod 16, giving 0, 7, 14, 5 and so on.
        TW_MD5_STEP(TW_MD5_I, a, b, c, d, m[0], 0xf4292244, 6);
        TW_MD5_STEP(TW_MD5_I, d, a, b, c, m[7], 0x432aff97, 10);
        TW_MD5_STEP(TW_MD5_I, c, d, a, b, m[14], 0xab9423a7, 15);
        TW_MD5_STEP(TW_MD5_I, b, c, d, a, m[5], 0xfc93a039, 21);
        TW_MD5_STEP(TW_MD5_I, a, b, c, d, m[12], 0x655b59c3, 6);
        TW_MD5_STEP(TW_MD5_I, d, a, b, c, m[3], 0x8f0ccc92, 10);
        TW_MD5_STEP(TW_MD5_I, c, d, a, b, m[10], 0xffeff47d, 15);
        TW_MD5_STEP(TW_MD5_I, b, c, d, a, m[1], 0x85845dd1, 21);
        TW_MD5_STEP(TW_MD5_I, a, b, c, d, m[8], 0x6fa87e4f, 6);
        TW_MD5_STEP(TW_MD5_I, d, a, b, c, m[15], 0xfe2ce6e0, 10);
        TW_MD5_STEP(TW_MD5_I, c, d, a, b, m[6], 0xa3014314, 15);
        TW_MD5_STEP(TW_MD5_I, b, c, d, a, m[13], 0x4e0811a1, 21);
        TW_MD5_STEP(TW_MD5_I, a, b, c, d, m[4], 0xf7537e82, 6);
        TW_MD5_STEP(TW_MD5_I, d, a, b, c, m[11], 0xbd3af235, 10);
        TW_MD5_STEP(TW_MD5_I, c, d, a, b, m[2], 0x2ad7d2bb, 15);
        TW_MD5_STEP(TW_MD5_I, b, c, d, a, m[9], 0xeb86d391, 21);

        // Unsigned addition wraps modulo 2^32, as the algorithm requires. The sums are also the
        // starting state of the next block in this run.
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    m_State[0] = a;
    m_State[1] = b;
    m_State[2] = c;
    m_State[3] = d;
}

#undef TW_MD5_STEP
#undef TW_MD5_I
#undef TW_MD5_H
#undef TW_MD5_G
#undef TW_MD5_F

void Md5::Update(const void* data, std::size_t size) {
    auto p = static_cast<const std::uint8_t*>(data);
    // Counts every byte passed in, including the padding that Final sends through here, which is
    // why Final reads the length first.
    m_Length += size;
    if (m_Buffered > 0) {
        // Takes no more than the buffer has room for. With 60 bytes buffered and 10 arriving, 4
        // complete the block and 6 go on to the code below.
        std::size_t take = std::min(size, 64 - m_Buffered);
        std::memcpy(m_Buffer + m_Buffered, p, take);
        m_Buffered += take;
        p += take;
        size -= take;
        // The input ran out before the block was full; the bytes wait for a later call.
        if (m_Buffered < 64) return;
        Block(m_Buffer);
        m_Buffered = 0;
    }
    if (size >= 64) {
        Blocks(p, size / 64);
        p += size / 64 * 64;
        size %= 64;
    }
    if (size > 0) {
        // At this point the buffer is empty and fewer than 64 bytes remain, so they go to its
        // start.
        std::memcpy(m_Buffer, p, size);
        m_Buffered = size;
    }
}

Md5::Digest Md5::Final() {
    // Must be taken before the padding goes through Update, which would add to the length. The
    // product wraps modulo 2^64, which is the length field MD5 defines.
    std::uint64_t bits = m_Length * 8;
    static const std::uint8_t kPad[64] = {0x80};
    // Pads until 56 bytes are in the block, leaving 8 for the length. With 3 buffered it adds 53;
    // with 60 there is no room left, so it adds 60 and ends 56 bytes into the next block. The
    // result lies between 1 and 64, so kPad is long enough and the 0x80 marker is always written.
    std::size_t padLen = m_Buffered < 56 ? 56 - m_Buffered : 120 - m_Buffered;
    Update(kPad, padLen);
    std::uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    // These 8 bytes complete the block, so Update processes it and the buffer ends empty.
    Update(len, 8);
    // Each state word is written low byte first, whatever the machine's byte order: 0x67452301
    // would give 01 23 45 67.
    Digest out;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            out[i * 4 + k] = static_cast<std::uint8_t>(m_State[i] >> (8 * k));
    return out;
}

Md5::Digest Md5::Of(std::string_view bytes) {
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.Final();
}

}  // namespace Tarnwick::Core
