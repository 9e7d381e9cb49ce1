// pkgtool: builds a package version from a folder of assets, and makes key pairs.
//
//   pkgtool keygen --private KEY.pem --public KEY.pub.pem
//   pkgtool build --input DIR --output DIR --version V --key KEY.pem
//                 [--package NAME] [--buildin RESOURCES_DIR [--ship PREFIX]...]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PackageBuilder.h"

namespace {

// Returns the status so that callers can write `return Usage()`: 2 stands for a bad command line,
// 1 for work that failed.
int Usage() {
    std::cerr << "usage:\n"
                 "  pkgtool keygen --private KEY.pem --public KEY.pub.pem\n"
                 "  pkgtool build --input DIR --output DIR --version V --key KEY.pem\n"
                 "                [--package NAME] [--buildin RESOURCES_DIR [--ship PREFIX]...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    std::map<std::string, std::string> opts;
    std::vector<std::string> ship;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Every option needs a value, so a trailing "--public" ends in the usage text. The value
        // itself is not checked and may begin with dashes.
        if (a.rfind("--", 0) != 0 || i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        // Repeated --ship options add up, while for the others the last value wins. Names that no
        // command reads are stored and have no effect.
        if (a == "--ship")
            ship.push_back(value);
        else
            opts[a.substr(2)] = value;
    }
    try {
        if (command == "keygen") {
            if (!opts.count("private") || !opts.count("public")) return Usage();
            Tarnwick::Tools::PackageBuilder::WriteKeyPair(opts["private"], opts["public"]);
            std::cout << "key pair written: " << opts["private"] << ", " << opts["public"] << "\n";
            return 0;
        }
        if (command == "build") {
            // Checked before the key is read or any folder is touched.
            for (const char* k : {"input", "output", "version", "key"})
                if (!opts.count(k)) return Usage();
            Tarnwick::Tools::BuildOptions o;
            o.Input = opts["input"];
            o.Output = opts["output"];
            o.Version = opts["version"];
            // Left out, the default name from BuildOptions stays.
            if (opts.count("package")) o.PackageName = opts["package"];
            if (opts.count("buildin")) o.BuildinOut = opts["buildin"];
            // Has no effect without --buildin, since Build() looks at the prefixes only when
            // BuildinOut is set.
            o.BuildinPrefixes = ship;
            std::ifstream key(opts["key"], std::ios::binary);
            std::stringstream pem;
            pem << key.rdbuf();
            // A key file that could not be opened leaves the stream in a failed state, which is
            // caught here before the build starts.
            if (!key) throw std::runtime_error("Cannot read the key '" + opts["key"] + "'");
            o.PrivateKeyPem = pem.str();
            // Throws on failure, so the summary below is printed only for a finished build.
            auto r = Tarnwick::Tools::PackageBuilder::Build(o);
            // Assets can outnumber files, because assets that share a file count separately.
            std::cout << o.PackageName << " " << o.Version << ": " << r.Manifest.Files.size()
                      << " files (" << r.FilesWritten << " new), " << r.Manifest.Assets().size()
                      << " assets";
            if (!o.BuildinOut.empty()) std::cout << ", " << r.FilesShipped << " shipped";
            std::cout << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "pkgtool: " << e.what() << "\n";
        return 1;
    }
    // Reached only when the command is neither keygen nor build.
    return Usage();
}
