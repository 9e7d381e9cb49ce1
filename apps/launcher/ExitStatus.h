// The launcher program's exit statuses.
#pragma once

namespace Launcher {

enum ExitStatus : int {
    Ok = 0,              // the game ended the program, or the player quit outside a dialog
    StartFailure = 2,    // bad flags, folders or servers that cannot start
    TimedOut = 3,        // --max-seconds passed first
    NoAnswerLeft = 4,    // headless: a dialog came and no scripted answer fits it
    QuitFromDialog = 5,  // the player pressed a failure dialog's quit button
    SignalBase = 128,    // ended by a signal: 128 + its number (SIGINT 130, SIGTERM 143)
};

}  // namespace Launcher
