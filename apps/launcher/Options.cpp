/*
 * Turns the launcher's argument list into an Options value or throws std::invalid_argument. One
 * loop walks the arguments, and small helpers fetch and check the value that follows a flag. Rules
 * about a single value are applied inside the loop, while rules about combinations wait until
 * after it, so the order of the flags doesn't matter to them. Usage holds the help text and has to
 * be kept in step with the loop by hand.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Launcher {
namespace {

// Advances the caller's index onto the value, so the loop's own increment then moves past it. With
// args {"--lang", "1"} and i = 0 it returns "1" and leaves i at 1. The next argument is taken
// whatever it looks like, even when it begins with "--".
std::string ValueOf(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size()) throw std::invalid_argument("missing value after " + args[i]);
    return args[++i];
}

long ParseInteger(const std::string& flag, const std::string& text) {
    // strtol sets errno on overflow but doesn't clear it on success, so a leftover ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // `end` stops at the first character that isn't part of the number: "12x" leaves it on 'x' and
    // is refused. Empty text needs its own test, because there `end` already points at the
    // terminating zero.
    if (text.empty() || *end != 0 || errno == ERANGE)
        throw std::invalid_argument(flag + " needs a whole number, not \"" + text + "\"");
    return value;
}

double ParseSeconds(const std::string& flag, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan", which the isfinite test turns away. ERANGE covers
    // numbers too large for a double, such as "1e999".
    if (text.empty() || *end != 0 || errno == ERANGE || !std::isfinite(value) || value <= 0)
        throw std::invalid_argument(flag + " needs a number of seconds above 0, not \"" + text +
                                    "\"");
    return value;
}

std::string ParseUrl(const std::string& flag, const std::string& text) {
    if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0)
        throw std::invalid_argument(flag + " needs an http:// or https:// address, not \"" + text +
                                    "\"");
    // Trailing slashes are dropped, so a value ending in "/files//" is stored ending in "/files".
    std::string url = text;
    while (url.size() > 1 && url.back() == '/') url.pop_back();
    return url;
}

// Splits at each comma without trimming spaces: "left,Try again" gives "left" and "Try again". An
// empty item is an error wherever it stands, so "", "left," and "left,,right" all throw.
std::vector<std::string> ParseAnswers(const std::string& text) {
    std::vector<std::string> answers;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        // Without a further comma the count passed is npos, which makes substr take the rest of
        // the text.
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
    for (std::size_t i = 0; i < args.size(); ++i) {
        // `a` refers to the flag's own element, so it still names the flag in error messages after
        // ValueOf has moved `i` on.
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.Help = true;
        } else if (a == "--version-url") {
            o.VersionUrl = ParseUrl(a, ValueOf(args, i));
        } else if (a == "--package-url") {
            o.PackageUrl = ParseUrl(a, ValueOf(args, i));
        } else if (a == "--data") {
            o.DataDir = ValueOf(args, i);
        } else if (a == "--resources") {
            o.ResourcesDir = ValueOf(args, i);
        } else if (a == "--package-dir") {
            o.PackageDir = ValueOf(args, i);
        } else if (a == "--headless") {
            o.Headless = true;
        } else if (a == "--answer") {
            auto more = ParseAnswers(ValueOf(args, i));
            // A repeated --answer adds to the list: "--answer left --answer right" equals
            // "--answer left,right". For the other options that take a value, the last one given
            // wins.
            o.Answers.insert(o.Answers.end(), more.begin(), more.end());
        } else if (a == "--max-seconds") {
            o.MaxSeconds = ParseSeconds(a, ValueOf(args, i));
        } else if (a == "--lang") {
            // The range is checked while the value is still a long, so the cast to int below can't
            // lose anything.
            long lang = ParseInteger(a, ValueOf(args, i));
            // The launcher scene carries the texts of languages 0, 1 and 2.
            if (lang < 0 || lang > 2) throw std::invalid_argument("--lang must be 0, 1 or 2");
            o.Lang = static_cast<int>(lang);
        } else if (a == "--quiet") {
            o.Quiet = true;
        } else if (a == "--host-stall") {
            o.HostStall = true;
        } else if (a == "--host-down") {
            o.HostDown = true;
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    // Help skips the combination checks below, so "--help" works beside options that conflict. A
    // bad value or an unknown flag has already thrown in the loop, even with --help present.
    if (o.Help) return o;
    // With a real version service, the package address is the one its answer names.
    if (!o.VersionUrl.empty() && !o.PackageUrl.empty())
        throw std::invalid_argument(
            "--package-url cannot be used with --version-url: the version service's answer "
            "names the package address");
    // Both flags act on the embedded package host, and giving either address counts as not using
    // that host.
    for (auto [on, flag] :
         {std::pair{o.HostStall, "--host-stall"}, std::pair{o.HostDown, "--host-down"}})
        if (on && (!o.VersionUrl.empty() || !o.PackageUrl.empty()))
            throw std::invalid_argument(std::string(flag) + " needs the embedded package host");
    if (o.HostStall && o.HostDown)
        throw std::invalid_argument("--host-stall and --host-down cannot be used together");
    if (!o.PackageDir.empty() && (!o.VersionUrl.empty() || !o.PackageUrl.empty()))
        throw std::invalid_argument("--package-dir needs the embedded package host");
    return o;
}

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
  --data DIR             the data folder (default: a new temporary folder, removed at exit)
  --resources DIR        the resource folder (default: Resources beside the executable)
  --package-dir DIR      the package folder the embedded host serves (default: DemoPackage
                         beside the executable)
  --headless             no terminal drawing: log, progress and dialog lines on standard
                         output (also when standard output is not a terminal)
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
  --help                 this text

keys in a terminal: left/right or 1/2 choose a button, Enter presses it, q quits; a mouse
click on a button presses it.

exit status: 0 the game ended the program or the player quit; 2 a failure to start; 3 the
time limit passed; 4 (headless) a dialog had no fitting answer left; 128+N ended by signal N.
)";
}

}  // namespace Launcher
