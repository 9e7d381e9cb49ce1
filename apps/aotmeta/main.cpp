// aotmeta: writes metadata images for this build's interface version. See `aotmeta --help`.
//
// Files are written through a temporary file and renamed, so a reader never sees half an
// image.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "CommandLine.h"
#include "tarnwick/platform/interp/AotLibraries.h"
#include "tarnwick/platform/interp/InterfaceVersion.h"
#include "tarnwick/platform/interp/MetadataImage.h"

namespace fs = std::filesystem;
using namespace Platform::Interp;

namespace {

constexpr char kUsage[] = R"(usage: aotmeta --library NAME --out FILE
       aotmeta --all OUTDIR

Writes metadata images for this build's interface version, each through a temporary file
that is renamed, and prints the path of each file written.

options:
  --library NAME         the precompiled library the image describes (1 to 255 of
                         A-Z a-z 0-9 . _ -); with --out
  --out FILE             where that image goes (its folder must exist)
  --all OUTDIR           an image for each precompiled library, written to
                         OUTDIR/<name>.bytes (created when missing); goes alone
  --version              the program's name and version
  --help                 this text

exit status: 0 done; 1 a file could not be written; 2 bad usage.
)";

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
    std::string library;
    std::string out;
    std::string all;
    Apps::CommandLine cli("aotmeta", kUsage);
    CLI::App& flags = cli.Flags();
    flags.add_option("--library", library);
    flags.add_option("--out", out);
    flags.add_option("--all", all);
    if (auto status = cli.Parse(argc, argv)) return *status;
    auto Usage = [&cli](const std::string& problem) { return cli.Refuse(problem); };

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
    std::error_code error;
    fs::path folder = fs::absolute(out, error).parent_path();
    if (!fs::is_directory(folder, error))
        return Usage("--out: the folder " + folder.string() + " does not exist");
    return WriteImage(library, out) ? 0 : 1;
}
