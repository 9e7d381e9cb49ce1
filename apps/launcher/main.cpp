// launcher: runs the launcher scene in real time until the game's start-up scene has opened
// and the game ends the program. See `launcher --help` for the options and exit statuses.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExitStatus.h"
#include "LauncherProgram.h"
#include "Options.h"

namespace {

std::filesystem::path ExecutableFolder(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    return self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    Launcher::Options options;
    try {
        options = Launcher::OptionsParser::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "launcher: " << e.what() << '\n';
        return Launcher::ExitStatus::StartFailure;
    }
    if (options.Help) {
        std::cout << Launcher::OptionsParser::Usage();
        return Launcher::ExitStatus::Ok;
    }
    if (options.Version) {
        std::cout << Launcher::OptionsParser::VersionLine() << '\n';
        return Launcher::ExitStatus::Ok;
    }
    return Launcher::LauncherProgram::Run(options, ExecutableFolder(argv[0]), std::cout, std::cerr);
}
