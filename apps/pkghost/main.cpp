// pkghost: serves a folder of packages over HTTP until interrupted. See `pkghost --help`.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>

#include "CommandLine.h"
#include "PackageHost.h"

namespace {

constexpr char kUsage[] = R"(usage: pkghost --root DIR [options]

Serves the files below DIR (GET) until SIGINT or SIGTERM. Prints one line
"listening on URL" on standard output once it serves.

options:
  --root DIR             the folder to serve; required, must exist
  --port N               the port to listen on (default 0: a free one)
  --host ADDRESS         the address to listen on (default 127.0.0.1)
  --version              the program's name and version
  --help                 this text

exit status: 0 stopped by SIGINT or SIGTERM; 1 the address cannot be listened on; 2 bad
usage.
)";

// A signal handler may do very little, so it only sets this flag and the main loop does the
// stopping.
volatile std::sig_atomic_t g_Stop = 0;
void OnSignal(int) {
    g_Stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, host = "127.0.0.1";
    int port = 0;
    Apps::CommandLine cli("pkghost", kUsage);
    CLI::App& flags = cli.Flags();
    flags.add_option("--root", root)->check(Apps::ExistingFolder());
    flags.add_option("--port", port)->check(Apps::PortNumber());
    flags.add_option("--host", host);
    if (auto status = cli.Parse(argc, argv)) return *status;
    // The folder check runs only on a --root that was given; leaving the option out is caught
    // here.
    if (root.empty()) return cli.Refuse("--root is required");

    // Installed before the server starts, so a signal during start-up stays in the flag and the
    // wait below is skipped.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Tarnwick::Tools::PackageHost server(root);
    if (!server.Start(host, port)) {
        std::cerr << "pkghost: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    // With --port 0 this line is how a caller learns the port; std::endl flushes it, so a reader
    // on a pipe gets it before the wait.
    std::cout << "listening on " << server.BaseUrl() << std::endl;
    while (!g_Stop) pause();
    server.Stop();
    return 0;
}
