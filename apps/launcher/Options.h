// The launcher program's command line: what to run against (the embedded default or real
// servers), where its folders are, how it presents itself and how long it may run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Launcher {

struct Options {
    // Real servers instead of the embedded ones; empty: embedded.
    std::string VersionUrl;
    std::string PackageUrl;
    // Folders; empty: the defaults (a fresh temporary data folder; "Resources" and
    // "DemoPackage" beside the executable).
    std::filesystem::path DataDir;
    std::filesystem::path ResourcesDir;
    std::filesystem::path PackageDir;
    bool Headless = false;
    // Scripted answers for dialogs, in order: "left", "right" or a button caption.
    std::vector<std::string> Answers;
    // Give up after this many seconds; none: run until the game or the player ends it.
    std::optional<double> MaxSeconds;
    // Preset of the stored language choice.
    std::optional<int> Lang;
    bool Quiet = false;
    // The embedded package host stalls its file answers (or stops listening) from the start
    // of the download until the failure dialog shows.
    bool HostStall = false;
    bool HostDown = false;
    // The data folder's log file is rotated once it reaches this many bytes (one previous
    // file is kept).
    std::uint64_t LogLimit = kDefaultLogLimit;
    bool Help = false;
    bool Version = false;

    static constexpr std::uint64_t kDefaultLogLimit = 1 << 20;
    static constexpr std::uint64_t kSmallestLogLimit = 1024;
};

class OptionsParser {
public:
    // Parses the arguments after the program name (the apps' common convention: CLI11, a
    // flag given twice keeps its last value, --answer adds to the list). Throws
    // std::invalid_argument with a one-line message fit for the user ("unknown option --x")
    // when they are not valid; with --help or --version nothing else is checked.
    static Options Parse(const std::vector<std::string>& args);
    // The --help text: every option with what it does, and the exit statuses.
    static std::string Usage();
    // "launcher <version>"
    static std::string VersionLine();
};

}  // namespace Launcher
