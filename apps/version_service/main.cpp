// version_service --port N --version-file F [--host 127.0.0.1] [--base-path P]
//                 [--build-targets A,B,...]
// Serves the version record in F until interrupted (SIGINT or SIGTERM). Prints one line
// "Listening on {url}" once it accepts requests; with --port 0 the line tells the port chosen.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VersionService.h"

namespace {

int Usage(const char* why) {
    std::fprintf(stderr,
                 "version_service: %s\nusage: version_service --port N --version-file F "
                 "[--host 127.0.0.1] [--base-path P] [--build-targets A,B,...]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Apps::VersionService::Options options;
    bool hasPort = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        std::string value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != 0 || port < 0 || port > 65535) return Usage("bad port");
            options.Port = static_cast<int>(port);
            hasPort = true;
        } else if (arg == "--version-file") {
            options.VersionFile = value;
        } else if (arg == "--host") {
            options.Host = value;
        } else if (arg == "--base-path") {
            options.BasePath = value;
        } else if (arg == "--build-targets") {
            options.BuildTargets.clear();
            std::size_t start = 0;
            while (start <= value.size()) {
                auto comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                if (comma > start)
                    options.BuildTargets.push_back(value.substr(start, comma - start));
                start = comma + 1;
            }
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (!hasPort) return Usage("--port is required");
    if (options.VersionFile.empty()) return Usage("--version-file is required");

    // Signals are taken by this thread alone (the serving threads inherit the mask).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Apps::VersionService service(options);
    try {
        service.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Listening on %s\n", service.Url().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    service.Stop();
    return 0;
}
