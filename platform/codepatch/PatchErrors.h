// The errors of the code-patch layer: a patch that cannot be loaded, a replacement that fails
// while it runs, and misuse of the layer's values and registry.
#pragma once

#include <stdexcept>
#include <string>

namespace Platform::CodePatch {

// Base of every error of this layer; also raised for misuse (a value read as the wrong kind,
// asking for a replacement that is not registered).
class PatchError : public std::runtime_error {
public:
    explicit PatchError(const std::string& message) : std::runtime_error(message) {}
};

// A patch could not be loaded: its message says why (syntax error with its line, the error
// raised by its top-level code, a refused binary chunk, an exceeded limit, a malformed table
// of replacements, a strict-mode refusal). The registry is unchanged when this is raised.
class PatchLoadError : public PatchError {
public:
    explicit PatchLoadError(const std::string& message) : PatchError(message) {}
};

// A replacement raised a Lua error while it ran, or gave back a value that cannot cross to
// C++. The message is the Lua error message as the patch raised it.
class PatchCallError : public PatchError {
public:
    explicit PatchCallError(const std::string& message) : PatchError(message) {}
};

}  // namespace Platform::CodePatch
