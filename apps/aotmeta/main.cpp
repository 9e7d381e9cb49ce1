// aotmeta: writes metadata images for this build's interface version.
//
//   aotmeta --library NAME --out FILE   one image describing the library NAME
//   aotmeta --all OUTDIR                an image for each precompiled library, written to
//                                       OUTDIR/<name>.bytes (the metadata folder of the package)
//
// Files are written through a temporary file and renamed, so a reader never sees half an
// image. Exit status: 0 done, 1 a file could not be written, 2 wrong usage.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tarnwick/platform/interp/AotLibraries.h"
#include "tarnwick/platform/interp/InterfaceVersion.h"
#include "tarnwick/platform/interp/MetadataImage.h"

namespace fs = std::filesystem;
using namespace Platform::Interp;

namespace {

int Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "aotmeta: %s\n"
                 "usage: aotmeta --library NAME --out FILE\n"
                 "       aotmeta --all OUTDIR\n",
                 problem.c_str());
    return 2;
}

bool WriteImage(const std::string& library, const fs::path& file) {
    std::string image = MetadataImage::Encode(library, InterfaceVersion);
    fs::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "aotmeta: cannot write %s\n", temporary.string().c_str());
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        std::fprintf(stderr, "aotmeta: cannot write %s: %s\n", file.string().c_str(),
                     error.message().c_str());
        fs::remove(temporary, error);
        return false;
    }
    std::printf("%s\n", file.string().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string library;
    std::string out;
    std::string all;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (i + 1 >= args.size()) return Usage("missing value after " + std::string(arg));
        std::string value(args[++i]);
        if (arg == "--library")
            library = value;
        else if (arg == "--out")
            out = value;
        else if (arg == "--all")
            all = value;
        else
            return Usage("unknown option " + std::string(arg));
    }

    if (!all.empty()) {
        if (!library.empty() || !out.empty()) return Usage("--all goes alone");
        std::error_code error;
        fs::create_directories(all, error);
        if (error) {
            std::fprintf(stderr, "aotmeta: cannot create %s: %s\n", all.c_str(),
                         error.message().c_str());
            return 1;
        }
        for (const AotLibrary& lib : AotLibraries) {
            std::string name(lib.Name);
            if (!WriteImage(name, fs::path(all) / (name + std::string(AotMetadataSuffix))))
                return 1;
        }
        return 0;
    }
    if (library.empty() || out.empty()) return Usage("give --library and --out, or --all");
    if (!MetadataImage::IsValidLibraryName(library))
        return Usage("invalid library name '" + library + "' (1 to 255 of A-Z a-z 0-9 . _ -)");
    return WriteImage(library, out) ? 0 : 1;
}
