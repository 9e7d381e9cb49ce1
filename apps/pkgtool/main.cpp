// pkgtool: builds and publishes package versions, makes key pairs, and checks a host folder
// before it goes live (docs/publishing.md).
//
//   pkgtool keygen --private KEY.pem --public KEY.pub.pem [--force]
//   pkgtool build --input DIR --output HOSTDIR --version V --key KEY.pem
//                 [--package NAME] [--buildin RESOURCES_DIR [--ship PREFIX]...]
//   pkgtool build --from OLD --output HOSTDIR --version V --key KEY.pem   (republish OLD)
//   pkgtool verify --public KEY.pub.pem HOSTDIR [--package NAME]
//
// Exit status: 0 done, 1 refused or failed (the reason on stderr), 2 a usage error.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "HostState.h"
#include "PackageBuilder.h"

namespace {

// The stream state is tested on the file, not on the string stream: copying an empty file sets the
// failure bit of `pem` alone. An empty key file therefore returns an empty string, while one that
// cannot be opened throws.
std::string ReadKey(const std::string& path) {
    std::ifstream key(path, std::ios::binary);
    std::stringstream pem;
    pem << key.rdbuf();
    if (!key) throw std::runtime_error("Cannot read the key '" + path + "'");
    return pem.str();
}

}  // namespace

// Runs in two stages with separate error handling. The first parses and checks the arguments, and
// its errors exit with 2; the second runs the one chosen command, and an exception there exits
// with 1.
int main(int argc, char** argv) {
    CLI::App app("Builds and publishes asset package versions.", "pkgtool");
    app.allow_extras();  // reported below, before what they leave missing
    app.set_version_flag("--version", Apps::CommandLine::VersionLine("pkgtool"));
    // Zero commands are accepted at this point, so that a mistyped one such as "pkgtool bild" ends
    // up among the extras and is reported by name. The case of no command at all is tested after
    // parsing.
    app.require_subcommand(0, 1);

    std::string privateKey, publicKey;
    bool force = false;
    auto* keygen = app.add_subcommand("keygen", "Make an Ed25519 key pair.");
    keygen->allow_extras();
    keygen->add_option("--private", privateKey, "private key file to write (PEM)")->required();
    keygen->add_option("--public", publicKey, "public key file to write (PEM)")->required();
    keygen->add_flag("--force", force, "replace key files that exist");

    Tarnwick::Tools::BuildOptions o;
    std::string input, output, buildin, keyFile;
    auto* build = app.add_subcommand("build", "Build and publish a version on a host folder.");
    build->allow_extras();
    auto* inputOpt = build->add_option("--input", input, "folder of assets")
                         ->check(CLI::ExistingDirectory);
    auto* fromOpt = build->add_option(
        "--from", o.FromVersion,
        "republish this version's content (already on the host) under --version");
    // Giving both options is a parse error. Giving neither cannot be expressed here and is tested
    // after parsing.
    inputOpt->excludes(fromOpt);
    build->add_option("--output", output, "host folder to publish into")->required();
    // Belongs to the subcommand: "pkgtool --version" prints the tool's own version line, while
    // "pkgtool build --version 1.2" sets the version to publish.
    build->add_option("--version", o.Version, "the new version")->required();
    build->add_option("--key", keyFile, "private key (PEM)")->required()->check(CLI::ExistingFile);
    build->add_option("--package", o.PackageName, "package name")->capture_default_str();
    auto* buildinOpt =
        build->add_option("--buildin", buildin, "also ship the version in this resource folder");
    // Without --buildin there is no folder to ship into, so --ship alone is a usage error.
    build->add_option("--ship", o.BuildinPrefixes, "location prefix to ship (repeatable)")
        ->needs(buildinOpt);

    std::string verifyKey, hostDir, verifyPackage = "DefaultPackage";
    auto* verify = app.add_subcommand("verify", "Check every version on a host folder.");
    verify->allow_extras();
    verify->add_option("--public", verifyKey, "public key (PEM) the application carries")
        ->required()
        ->check(CLI::ExistingFile);
    verify->add_option("HOSTDIR", hostDir, "host folder")->required()->check(CLI::ExistingDirectory);
    verify->add_option("--package", verifyPackage, "package name")->capture_default_str();

    // Each level keeps its own leftover arguments, so the top level and all three subcommands have
    // to be asked. The order decides which leftover is reported first.
    const std::vector<const CLI::App*> commands = {&app, keygen, build, verify};
    try {
        app.parse(argc, argv);
        // Comes before the two tests below, so an unknown argument is reported ahead of a missing
        // command or input.
        for (const CLI::App* command : commands)
            if (!command->remaining().empty())
                throw CLI::ExtrasError(command->remaining());
        if (app.get_subcommands().empty())
            throw CLI::RequiredError("a command (keygen, build or verify)");
        if (*build && input.empty() && o.FromVersion.empty())
            throw CLI::RequiredError("--input or --from");
    } catch (const CLI::Success& e) {
        return app.exit(e, std::cout, std::cerr);
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        // An argument nobody takes explains more than what it left missing.
        for (const CLI::App* command : commands) {
            // A missing required option makes parse throw before the loop above runs, but the
            // leftovers are already collected. For "build --outptu DIR" the message names
            // "--outptu" instead of the missing --output.
            auto extras = command->remaining();
            if (!extras.empty()) {
                what = "unknown argument " + extras.front();
                break;
            }
        }
        // Keeps the message on a single line of stderr.
        for (char& c : what)
            if (c == '\n') c = ' ';
        std::cerr << "pkgtool: " << what << "\n";
        return 2;
    }

    try {
        // A subcommand tests true when it was given on the command line, and at most one can be,
        // so one of the three branches runs.
        if (*keygen) {
            Tarnwick::Tools::PackageBuilder::WriteKeyPair(privateKey, publicKey, force);
            std::cout << "key pair written: " << privateKey << ", " << publicKey << "\n";
            return 0;
        }
        if (*build) {
            o.Input = input;
            o.Output = output;
            // Stays empty without --buildin, which makes Build skip shipping. Input is likewise
            // empty with --from, where Build does not read it.
            o.BuildinOut = buildin;
            // A key path that does not exist has already failed the option's check with status 2;
            // a file that exists but cannot be opened throws here and gives 1.
            o.PrivateKeyPem = ReadKey(keyFile);
            auto r = Tarnwick::Tools::PackageBuilder::Build(o);
            // Printed from the result, so for an unchanged version the sequence is the one it was
            // first published with, and the count of new files is 0.
            std::cout << o.PackageName << " " << o.Version << " (sequence "
                      << r.Manifest.Sequence << "): " << r.Manifest.Files.size() << " files ("
                      << r.FilesWritten << " new), " << r.Manifest.Assets().size() << " assets";
            if (!o.FromVersion.empty()) std::cout << ", the content of " << o.FromVersion;
            if (r.Unchanged) std::cout << ", already published: the host is unchanged";
            if (!o.BuildinOut.empty()) std::cout << ", " << r.FilesShipped << " shipped";
            std::cout << "\n";
            return 0;
        }
        if (*verify) {
            auto r = Tarnwick::Tools::HostState::Check(hostDir, verifyPackage, ReadKey(verifyKey));
            // All problems are listed, one per line, before the closing count, so a host can be
            // repaired in one pass. Stdout stays empty in that case.
            for (const auto& problem : r.Problems) std::cerr << "pkgtool: " << problem << "\n";
            if (!r.Problems.empty()) {
                std::cerr << "pkgtool: " << hostDir << ": " << r.Problems.size()
                          << " problem(s); do not publish it\n";
                return 1;
            }
            std::cout << hostDir << ": " << r.Versions << " version(s), " << r.Files
                      << " file(s) checked: OK\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "pkgtool: " << e.what() << "\n";
        return 1;
    }
    // Parsing has already turned a missing command into a usage error, so a normal run returns
    // from one of the branches above.
    return 2;
}
