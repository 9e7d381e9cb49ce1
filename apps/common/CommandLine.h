// The command-line convention every program in apps/ follows, on CLI11:
//
//   --help, -h   the program's usage text on standard output, exit status 0
//   --version    "<program> <version>" on standard output, exit status 0
//   a refusal    one line "<program>: <what>" on standard error, exit status 2; an unknown
//                flag, a missing or bad value and a path that must exist but does not are
//                each named in it
//
// A program describes its flags on Flags() (a CLI11 App whose own help and version handling
// is off: the usage text is the program's own) and calls Parse(). A flag given twice keeps
// its last value unless the program sets another policy for it.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef TARNWICK_VERSION
#error "TARNWICK_VERSION comes from the project version (link tarnwick_app_common)"
#endif

namespace Apps {

inline constexpr int kExitUsage = 2;

class CommandLine {
public:
    CommandLine(std::string program, std::string usage)
        : m_Program(std::move(program)), m_Usage(std::move(usage)), m_App(m_Program) {
        m_App.set_help_flag();
        m_App.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        m_App.add_flag("-h,--help", m_Help);
        m_App.add_flag("--version", m_Version);
    }
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // "<program> <version>", what --version writes.
    static std::string VersionLine(const std::string& program) {
        return program + " " + TARNWICK_VERSION;
    }

    CLI::App& Flags() { return m_App; }
    bool HelpAsked() const { return m_Help; }
    bool VersionAsked() const { return m_Version; }

    // Parses `args` (the arguments after the program name). Throws std::invalid_argument
    // with the one-line reason when they are not valid. --help and --version are only
    // noted (HelpAsked, VersionAsked); a program checks them before anything else.
    void ParseOrThrow(const std::vector<std::string>& args) {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11's order
        try {
            m_App.parse(reversed);
        } catch (const CLI::ParseError& e) {
            // A bad value next to --help still gets the help.
            if (m_Help || m_Version) return;
            throw std::invalid_argument(Reason(e));
        }
    }

    // The whole convention: returns the exit status when the program ends here (after
    // --help, --version or a refusal, each already written), nothing when it goes on.
    std::optional<int> Parse(int argc, const char* const* argv) {
        try {
            ParseOrThrow(std::vector<std::string>(argv + 1, argv + argc));
        } catch (const std::invalid_argument& e) {
            return Refuse(e.what());
        }
        if (m_Help) {
            std::fputs(m_Usage.c_str(), stdout);
            std::fflush(stdout);
            return 0;
        }
        if (m_Version) {
            std::printf("%s\n", VersionLine(m_Program).c_str());
            std::fflush(stdout);
            return 0;
        }
        return std::nullopt;
    }

    // Writes "<program>: <what>" on standard error; returns the usage exit status.
    int Refuse(const std::string& what) const {
        std::fprintf(stderr, "%s: %s\n", m_Program.c_str(), OneLine(what).c_str());
        return kExitUsage;
    }

    static std::string OneLine(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        for (char& c : text)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        return text;
    }

private:
    std::string Reason(const CLI::ParseError& e) const {
        if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
            std::vector<std::string> extra = m_App.remaining();
            if (!extra.empty()) {
                const std::string& first = extra.front();
                return (first.size() > 1 && first[0] == '-' ? "unknown option "
                                                            : "unexpected argument ") +
                       first;
            }
        }
        std::string text = e.what();
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
            // "--port: 1 required INT missing": the flag came last, without its value.
            auto colon = text.find(':');
            if (colon != std::string::npos && text.size() >= 7 &&
                text.compare(text.size() - 7, 7, "missing") == 0)
                return "missing value after " + text.substr(0, colon);
        }
        return OneLine(text);
    }

    std::string m_Program;
    std::string m_Usage;
    CLI::App m_App;
    bool m_Help = false;
    bool m_Version = false;
};

// Validators with the convention's messages ("--flag: <what>").
inline CLI::Validator PortNumber() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            std::size_t used = 0;
            long port = -1;
            try {
                port = std::stol(value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (value.empty() || used != value.size() || port < 0 || port > 65535)
                return "needs a port number from 0 to 65535, not \"" + value + "\"";
            return {};
        },
        "PORT");
}

inline CLI::Validator ExistingFolder() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            std::error_code ec;
            if (!std::filesystem::is_directory(value, ec))
                return "the folder " + value + " does not exist";
            return {};
        },
        "DIR");
}

inline CLI::Validator ExistingFile() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(value, ec))
                return "the file " + value + " does not exist";
            return {};
        },
        "FILE");
}

}  // namespace Apps
