// The program's signal handling: SIGINT and SIGTERM ask the frame loop to stop (it ends
// within a frame and cleans up); a second one ends the process at once after the emergency
// action (restoring the terminal). SIGWINCH marks the terminal as resized. SIGPIPE is
// ignored, so a closed output ends in a write error rather than a silent death.
#pragma once

namespace Launcher::internal {

class StopSignals {
public:
    static void Install();
    // The stop signal received; 0 while none.
    static int Pending();
    // Whether the terminal was resized since the last call.
    static bool TakeResized();
    // Runs inside the handler on a second stop signal; must be async-signal-safe. Null: none.
    static void SetEmergency(void (*action)());
};

}  // namespace Launcher::internal
