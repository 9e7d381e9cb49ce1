// The ELF header test of game-code images.
#include "tarnwick/platform/interp/internal/ElfCheck.h"

#include <elf.h>

#include <cstring>

namespace Platform::Interp::internal {

namespace {

#if defined(__x86_64__)
constexpr Elf64_Half kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kMachine = EM_AARCH64;
#else
constexpr Elf64_Half kMachine = EM_NONE;  // not judged
#endif

}  // namespace

std::string CheckElfHeader(std::span<const std::uint8_t> image) {
    Elf64_Ehdr header;
    // The size is tested first, so neither the magic comparison nor the copy below reads past a
    // short or empty image.
    if (image.size() < sizeof header || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0)
        return "the image is not an ELF shared object";
    // The header is copied out because the span promises no alignment for a direct cast.
    std::memcpy(&header, image.data(), sizeof header);
    // Class and byte order are single bytes and can be read before the layout is known; the wider
    // fields below mean something only once both match.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return "the image is not a 64-bit little-endian ELF object";
    if (header.e_type != ET_DYN)
        return "the image is an ELF object of type " + std::to_string(header.e_type) +
               ", not a shared object";
    if (kMachine != EM_NONE && header.e_machine != kMachine)
        return "the image is built for another machine (ELF machine " +
               std::to_string(header.e_machine) + ", this one is " + std::to_string(kMachine) + ")";

    // Every part the dynamic loader maps must lie inside the image: mapping past its end
    // succeeds, and the first access there would end the process with a bus error.
    const std::uint64_t size = image.size();
    // The offset is compared with the size first, so the subtraction cannot wrap, while adding
    // offset and table size could. With 1000 bytes and the table at 64, 936 remain: 16 headers of
    // 56 bytes (896) fit, 17 (952) do not. The entry size must match because the loop below steps
    // by it.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phoff > size ||
        static_cast<std::uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr) > size - header.e_phoff)
        return "the image is truncated or damaged: its program headers lie outside it";
    for (Elf64_Half i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof(Elf64_Phdr),
                    sizeof segment);
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        // p_filesz counts, not p_memsz, since memory beyond the file part is zero-filled and needs
        // no image bytes. In an image of 4500 bytes, a segment at 4096 with 512 bytes is refused:
        // only 404 remain.
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)
            return "the image is truncated: a segment ends at byte " +
                   std::to_string(segment.p_offset + segment.p_filesz) + " of an image of " +
                   std::to_string(size) + " bytes";
    }
    return "";
}

}  // namespace Platform::Interp::internal
