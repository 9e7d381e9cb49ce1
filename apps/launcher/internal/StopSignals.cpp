/*
 * Turns signals into flags that a loop can poll, and holds one emergency action for a repeated
 * stop. Install() must run before the flags can change.
 */
#include "internal/StopSignals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace Launcher::internal {
namespace {

volatile std::sig_atomic_t g_Stop = 0;
volatile std::sig_atomic_t g_Resized = 0;
std::atomic<void (*)()> g_Emergency{nullptr};

void OnStop(int sig) {
    if (g_Stop != 0) {
        if (auto action = g_Emergency.load()) action();
        // Follows the shell's convention for death by signal: SIGINT, number 2, gives status 130.
        _exit(128 + sig);
    }
    g_Stop = sig;
}

void OnResize(int) {
    g_Resized = 1;
}

void Handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // Interrupted calls such as read are resumed where the system allows it.
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void StopSignals::Install() {
    Handle(SIGINT, &OnStop);
    Handle(SIGTERM, &OnStop);
    Handle(SIGWINCH, &OnResize);
    Handle(SIGPIPE, SIG_IGN);
}

int StopSignals::Pending() {
    return g_Stop;
}

bool StopSignals::TakeResized() {
    bool r = g_Resized != 0;
    g_Resized = 0;
    return r;
}

void StopSignals::SetEmergency(void (*action)()) {
    g_Emergency = action;
}

}  // namespace Launcher::internal
