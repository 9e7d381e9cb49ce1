// The launcher program: sets up the engine (data folder, resources, configuration, the
// servers), opens the launcher scene and runs it in real time, frame after frame, until the
// game ends the program, the player quits, a presenter asks to stop, a stop signal comes or
// the time limit passes; then takes everything down in order.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "Options.h"

namespace Launcher {

class LauncherProgram {
public:
    // Runs the launcher as `options` say; `exeDir` is the executable's folder (for the
    // default resource and package folders). Writes the presenter's lines to `out` and
    // messages to `err`. Returns the exit status (ExitStatus.h).
    static int Run(const Options& options, const std::filesystem::path& exeDir, std::ostream& out,
                   std::ostream& err);
};

}  // namespace Launcher
