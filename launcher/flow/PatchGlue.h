// The launcher's glue to the code-patch layer, installed by the code-patch state right before
// it loads a patch:
//   - the table of operation keys (PatchOperations) goes to the patch loader, so a patch may
//     name the operations it replaces by key, and the loader's strict checks know this build;
//   - the base-call proxies become host functions, so a replacement can reach the base
//     behaviour that an operation overrides, on the object it was handed:
//         host["GameCode-PatcherLoadAOTMetaState-BaseEnter"](self)
//     One per override of a base operation with a body: BaseEnter of each of the eleven
//     states; GameCode-Patcher-BaseClaimInstance (returns the boolean); and of
//     GameCode-CustomInputModule: BaseUpdateModule, BaseShouldActivateModule (returns the
//     boolean), BaseActivateModule and BaseDeactivateModule.
//     The first argument must be the handle of a live object of that class: for a state, the
//     current state of the launcher's machine; for the driver and the input module, a
//     component of a live scene object. Anything else is refused with a PatchError (which
//     the patch sees as a Lua error) before the proxy runs.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "tarnwick/core/Type.h"

namespace GameCode {

class PatchGlue {
public:
    PatchGlue() = delete;

    // Hands the key table to the loader and registers the proxies; calling it again
    // registers the same again.
    static void Install();

    // The host-function name of proxy `proxy` of class `type`: the class's full name with
    // "-" for ".", then "-" and the proxy ("GameCode-Patcher-BaseClaimInstance").
    static std::string ProxyName(const Tarnwick::Core::Type& type, std::string_view proxy);
};

}  // namespace GameCode
