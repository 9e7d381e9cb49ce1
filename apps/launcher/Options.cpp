/*
 * Turns the launcher's arguments into a checked Options value, or throws std::invalid_argument
 * with a message for the user. Parse first lets the command-line library collect the raw texts,
 * returns early for help and version, then converts each text with the small parsers above it, and
 * last rejects combinations that contradict each other. The combination checks come after the
 * conversions because they look at the finished fields, where an empty address means the embedded
 * server.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "CommandLine.h"

namespace Launcher {
namespace {

constexpr const char* kProgram = "launcher";

// Accepts the whole text or nothing: "12x" stops at the x, so *end is not 0 and it throws. The
// empty text needs its own test because strtol then leaves end on the terminating 0. errno is
// cleared first since strtol sets it on overflow but does not reset it on success.
long ParseInteger(const std::string& flag, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || errno == ERANGE)
        throw std::invalid_argument(flag + " needs a whole number, not \"" + text + "\"");
    return value;
}

// Works as ParseInteger does, with fractions allowed, so "2.5" is fine. strtod also reads "inf"
// and "nan" as numbers; the isfinite test turns them down, and 0 or less is refused because a
// limit must leave some time to run.
double ParseSeconds(const std::string& flag, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != 0 || errno == ERANGE || !std::isfinite(value) || value <= 0)
        throw std::invalid_argument(flag + " needs a number of seconds above 0, not \"" + text +
                                    "\"");
    return value;
}

std::string ParseUrl(const std::string& flag, const std::string& text) {
    if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0)
        throw std::invalid_argument(flag + " needs an http:// or https:// address, not \"" + text +
                                    "\"");
    std::string url = text;
    while (url.size() > 1 && url.back() == '/') url.pop_back();
    return url;
}

// Splits at every comma, without trimming spaces, so a caption that contains a comma cannot be
// given. "left,OK" finds the comma at 4, takes "left", starts again at 5 and takes "OK" as the
// last item. A comma at the start or end, or two in a row, makes an empty item and throws, as does
// an empty list.
std::vector<std::string> ParseAnswers(const std::string& text) {
    std::vector<std::string> answers;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
        if (item.empty())
            throw std::invalid_argument("--answer has an empty answer in \"" + text + "\"");
        answers.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return answers;
}

}  // namespace

Options OptionsParser::Parse(const std::vector<std::string>& args) {
    Options o;
    Apps::CommandLine cli(kProgram, Usage());
    CLI::App& flags = cli.Flags();
    // Optional, so that a flag that was not given can be told from one given with an empty value;
    // the latter reaches its parser and is refused. The folder texts below need no such
    // difference: empty means the default either way.
    std::optional<std::string> versionUrl, packageUrl, maxSeconds, lang, logLimit;
    std::vector<std::string> answers;
    std::string data, resources, packageDir;
    flags.add_option("--version-url", versionUrl);
    flags.add_option("--package-url", packageUrl);
    flags.add_option("--data", data);
    flags.add_option("--resources", resources);
    flags.add_option("--package-dir", packageDir);
    flags.add_flag("--headless", o.Headless);
    // Repeated flags add up instead of the last one winning. Each takes exactly one value, so the
    // words after it are not swallowed as further answers.
    flags.add_option("--answer", answers)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    flags.add_option("--max-seconds", maxSeconds);
    flags.add_option("--lang", lang);
    flags.add_flag("--quiet", o.Quiet);
    flags.add_flag("--host-stall", o.HostStall);
    flags.add_flag("--host-down", o.HostDown);
    flags.add_option("--log-limit", logLimit);
    cli.ParseOrThrow(args);
    o.Help = cli.HelpAsked();
    o.Version = cli.VersionAsked();
    // Asking for help or the version must work next to otherwise bad values, so the conversions
    // and combination checks below are skipped and the fields they fill keep their defaults.
    if (o.Help || o.Version) return o;

    if (versionUrl) o.VersionUrl = ParseUrl("--version-url", *versionUrl);
    if (packageUrl) o.PackageUrl = ParseUrl("--package-url", *packageUrl);
    o.DataDir = data;
    o.ResourcesDir = resources;
    o.PackageDir = packageDir;
    // The lists are joined in the order given: "--answer left --answer right,OK" gives left,
    // right, OK.
    for (const auto& list : answers) {
        auto more = ParseAnswers(list);
        o.Answers.insert(o.Answers.end(), more.begin(), more.end());
    }
    if (maxSeconds) o.MaxSeconds = ParseSeconds("--max-seconds", *maxSeconds);
    if (lang) {
        // The range is checked while the value is still a long. Narrowing first could turn a
        // number such as 4294967296 into 0 and let it pass.
        long value = ParseInteger("--lang", *lang);
        // The launcher scene carries the texts of languages 0, 1 and 2.
        if (value < 0 || value > 2) throw std::invalid_argument("--lang must be 0, 1 or 2");
        o.Lang = static_cast<int>(value);
    }
    if (logLimit) {
        long value = ParseInteger("--log-limit", *logLimit);
        // Compared as signed numbers: as an unsigned value, -1 would become huge and pass the
        // minimum. After this check the cast below cannot change the value.
        if (value < static_cast<long>(Options::kSmallestLogLimit))
            throw std::invalid_argument("--log-limit must be at least " +
                                        std::to_string(Options::kSmallestLogLimit) +
                                        " bytes, not " + *logLimit);
        o.LogLimit = static_cast<std::uint64_t>(value);
    }
    // With a real version service, the package address is the one its answer names.
    if (!o.VersionUrl.empty() && !o.PackageUrl.empty())
        throw std::invalid_argument(
            "--package-url cannot be used with --version-url: the version service's answer "
            "names the package address");
    // Both demos act on the embedded package host, which is out of use when either address is
    // given. The pair carries the flag's name so that the message names the one the user typed.
    for (auto [on, flag] :
         {std::pair{o.HostStall, "--host-stall"}, std::pair{o.HostDown, "--host-down"}})
        if (on && (!o.VersionUrl.empty() || !o.PackageUrl.empty()))
            throw std::invalid_argument(std::string(flag) + " needs the embedded package host");
    if (o.HostStall && o.HostDown)
        throw std::invalid_argument("--host-stall and --host-down cannot be used together");
    // The folder is what the embedded host serves, so with an outside server it would have no
    // effect; it is refused instead of being ignored.
    if (!o.PackageDir.empty() && (!o.VersionUrl.empty() || !o.PackageUrl.empty()))
        throw std::invalid_argument("--package-dir needs the embedded package host");
    return o;
}

// Parse hands this text to the command-line helper. It is written by hand: an option added in
// Parse, a changed range for --lang or a changed log limit constant (1 << 20 is the 1048576 here)
// must be changed here as well.
std::string OptionsParser::Usage() {
    return R"(usage: launcher [options]

Runs the launcher scene in real time until the game's start-up scene has opened and the
game ends the program. With no options it runs against an embedded default: a version
service and a package host on loopback serving the demo package, and a fresh data folder.

options:
  --version-url URL      use this version service instead of the embedded one (its answer
                         names the package address)
  --package-url URL      use this package host instead of the embedded one (with the
                         embedded version service)
  --data DIR             the data folder (default: a new temporary folder, removed at exit);
                         DIR/launcher.log keeps the log of every run, each line with its
                         time (UTC, ISO 8601) and level, each run opened by a start line
  --resources DIR        the resource folder (default: Resources beside the executable)
  --package-dir DIR      the package folder the embedded host serves (default: DemoPackage
                         beside the executable)
  --headless             no terminal drawing: plain lines, the label, progress, dialog and
                         answer lines on standard output, the log and error lines on
                         standard error (also when standard input or output is not a
                         terminal, or TERM is dumb or unset)
  --answer LIST          headless: comma-separated answers to the dialogs, in order; each
                         "left", "right" or a button's caption
  --max-seconds N        give up after N seconds (exit status 3); default: no limit
  --lang N               preset the stored language choice (0, 1 or 2)
  --quiet                no info log lines (errors, progress and dialogs still show)
  --host-stall           the embedded package host stalls its file answers from the moment
                         the download begins until the failure dialog shows (a demo of the
                         download failure dialog; Retry then completes the download). The
                         dialog comes once every transfer has timed out: about 3 minutes
  --host-down            the same demo, quick: the embedded package host stops listening
                         when the download begins and listens again when the dialog shows
  --log-limit BYTES      with --data: the log file DIR/launcher.log is moved to
                         DIR/launcher.log.1 (replacing it) once it reaches this size;
                         default 1048576, at least 1024
  --version              the program's name and version
  --help                 this text

keys in a terminal: left/right or 1/2 choose a button, Enter presses it, q quits; a mouse
click on a button presses it.

exit status: 0 the game ended the program, or the player quit outside a dialog (q); 2 bad
usage or a failure to start; 3 the time limit passed; 4 (headless) a dialog had no fitting
answer left; 5 the player quit from a failure dialog; 128+N ended by signal N.
)";
}

std::string OptionsParser::VersionLine() {
    return Apps::CommandLine::VersionLine(kProgram);
}

}  // namespace Launcher
