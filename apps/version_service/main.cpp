// version_service: serves the version record in a file until interrupted (SIGINT or
// SIGTERM). See `version_service --help`.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "VersionService.h"

namespace {

// Turns the command line into service options, starts the service and then parks the main thread
// until a stop signal arrives. Parsing and the checks for required options come first, so bad
// usage ends the program before the service is built. The stop signals are blocked before any
// serving thread starts, which lets main collect them with a plain call and run Stop in ordinary
// code instead of a signal handler.
constexpr char kUsage[] = R"(usage: version_service --port N --version-file FILE [options]

Answers POST {base}/get_server_list with the scrambled version record read from FILE (read
at every request, so it can change while the service runs). Prints one line
"Listening on URL" on standard output once it accepts requests (with --port 0 the line
tells the port chosen), and serves until SIGINT or SIGTERM.

options:
  --port N               the port to listen on (0: a free one); required
  --version-file FILE    the version record (a JSON object); required, must exist
  --host ADDRESS         the address to listen on (default 127.0.0.1)
  --base-path PATH       the path before /get_server_list (e.g. /v1; default none)
  --build-targets LIST   comma-separated build targets served (default DEBUG_ANDROID,
                         DEBUG_IOS,GOOGLE_ANDROID,APPLE_IOS)
  --threads N            serving threads, each serving one open connection at a time
                         (default 64); connections stay open for up to 1000 requests
                         and close after 1 second without one
  --version              the program's name and version
  --help                 this text

exit status: 0 stopped by SIGINT or SIGTERM; 1 the address cannot be bound; 2 bad usage.
)";

// Empty items are dropped and spaces are kept: "A,,B," gives "A" and "B", and an empty string
// gives an empty list.
std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= value.size()) {
        auto comma = value.find(',', start);
        // The last item has no comma after it, so it ends at the end of the text; start then
        // becomes size + 1, which ends the loop.
        if (comma == std::string::npos) comma = value.size();
        if (comma > start) items.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

}  // namespace

int main(int argc, char** argv) {
    Apps::VersionService::Options options;
    Apps::CommandLine cli("version_service", kUsage);
    CLI::App& flags = cli.Flags();
    // Optional, because 0 is a valid port and could not double as the mark of a missing option.
    std::optional<int> port;
    std::string versionFile;
    std::optional<std::string> buildTargets;
    flags.add_option("--port", port)->check(Apps::PortNumber());
    flags.add_option("--version-file", versionFile)->check(Apps::ExistingFile());
    flags.add_option("--host", options.Host);
    flags.add_option("--base-path", options.BasePath);
    // Defaults go in before Parse, which overwrites them only when the option is given.
    options.Threads = 64;
    options.RequestsPerConnection = 1000;
    flags.add_option("--threads", options.Threads)->check(CLI::Range(1, 4096));
    flags.add_option("--build-targets", buildTargets);
    if (auto status = cli.Parse(argc, argv)) return *status;
    if (!port) return cli.Refuse("--port is required");
    if (versionFile.empty()) return cli.Refuse("--version-file is required");
    options.Port = *port;
    options.VersionFile = versionFile;
    // Without the option the list already in Options stays.
    if (buildTargets) options.BuildTargets = SplitList(*buildTargets);

    // Signals are taken by this thread alone (the serving threads inherit the mask).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A signal that arrives while the service is starting stays pending until sigwait takes it,
    // instead of killing the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Apps::VersionService service(options);
    try {
        service.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Asked for after Start, since with port 0 the real port is known only then.
    std::printf("Listening on %s\n", service.Url().c_str());
    // Standard output to a pipe is fully buffered, so without the flush a waiting parent process
    // would not see the line while sigwait blocks.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    service.Stop();
    return 0;
}
