// What the launcher program asks of a presenter: show what the interface shows and the log
// lines once per frame, take the player's (or the script's) answers, and say when the
// program should stop on its account.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LogRelay.h"

namespace Launcher {

struct StopRequest {
    int status;
    std::string message;  // for the user; empty for none
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Once per frame on the main thread, after the frame step, with the log lines logged
    // since the last call: shows what changed and may press a dialog button.
    virtual void Frame(const std::vector<LogLine>& lines) = 0;
    // Set once the program should stop on the presenter's account (the player quit, or no
    // scripted answer fits a dialog).
    virtual std::optional<StopRequest> Stop() const = 0;
    // The program ends with `status`: the presenter shows the last of its output and the
    // message (when not empty). Called once; the interface may already be gone.
    virtual void End(int status, const std::string& message) = 0;
};

}  // namespace Launcher
