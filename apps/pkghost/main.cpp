// pkghost: serves a folder of packages over HTTP on loopback until interrupted.
//
//   pkghost --root DIR [--port N] [--host 127.0.0.1]
// Prints "listening on http://HOST:PORT" once it serves.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>

#include "PackageHost.h"

namespace {
volatile std::sig_atomic_t g_Stop = 0;
void OnSignal(int) {
    g_Stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    std::string root, host = "127.0.0.1";
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--root")
            root = argv[i + 1];
        else if (a == "--port")
            port = std::stoi(argv[i + 1]);
        else if (a == "--host")
            host = argv[i + 1];
    }
    if (root.empty()) {
        std::cerr << "usage: pkghost --root DIR [--port N] [--host 127.0.0.1]\n";
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Tarnwick::Tools::PackageHost server(root);
    if (!server.Start(host, port)) {
        std::cerr << "pkghost: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    std::cout << "listening on " << server.BaseUrl() << std::endl;
    while (!g_Stop) pause();
    server.Stop();
    return 0;
}
