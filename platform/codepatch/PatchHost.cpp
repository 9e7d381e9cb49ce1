// Storage of the application's functions that patch code can call.
#include "tarnwick/platform/codepatch/PatchHost.h"

#include <map>

namespace Platform::CodePatch {

namespace {

// A function-local static is built on first use, so a registration made while another source
// file's statics are initialised already finds the map.
std::map<std::string, NativeFunction, std::less<>>& Functions() {
    static std::map<std::string, NativeFunction, std::less<>> functions;
    return functions;
}

}  // namespace

void PatchHost::RegisterFunction(const std::string& name, NativeFunction function) {
    if (!function) {
        UnregisterFunction(name);
        return;
    }
    // Empty functions were turned into an erase above, so the map holds only callable entries and
    // HasFunction agrees with FindFunction.
    Functions()[name] = std::move(function);
}

void PatchHost::UnregisterFunction(const std::string& name) {
    Functions().erase(name);
}

bool PatchHost::HasFunction(const std::string& name) {
    return Functions().count(name) > 0;
}

// Returns a copy, so the caller can finish a call even if the function unregisters its own name.
NativeFunction PatchHost::FindFunction(const std::string& name) {
    auto it = Functions().find(name);
    return it == Functions().end() ? NativeFunction() : it->second;
}

void PatchHost::Clear() {
    Functions().clear();
}

}  // namespace Platform::CodePatch
