// The application's functions that patch code can call: a patch reaches a function registered
// here as `host.<name>` (or `host["<name>"]` for names that are not Lua identifiers), for
// example to run the original body of an operation it replaces or to write to the log.
//
// Calls from patch code: the arguments arrive as Values (a Lua table, function or coroutine
// argument is refused with a Lua error before the function runs); the returned Values are the
// Lua results. An exception thrown by the function becomes a Lua error in the patch; when the
// patch does not catch it, the very same exception (same type) leaves the replacement's call
// in C++, so an error of an original body reaches the caller as if no patch were in between.
// A name is looked up at each call, so functions registered after a patch was loaded are
// visible to it, and `host.name` is nil while nothing is registered under the name.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "tarnwick/platform/codepatch/Value.h"

namespace Platform::CodePatch {

using NativeFunction = std::function<Values(const Values& args)>;

class PatchHost {
public:
    // Registers (or replaces) the function under `name`. An empty function unregisters.
    static void RegisterFunction(const std::string& name, NativeFunction function);
    static void UnregisterFunction(const std::string& name);
    static bool HasFunction(const std::string& name);
    // The function registered under `name`, or an empty one.
    static NativeFunction FindFunction(const std::string& name);
    // Drops every registered function (tests).
    static void Clear();
};

}  // namespace Platform::CodePatch
