#include "tarnwick/launcher/flow/PlatformHelper.h"

#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

std::string PlatformHelper::GetPlatformString() {
    if (auto patch = PatchHook::Find<"GameCode-PlatformHelper-GetPlatformString0">())
        return patch->InvokeStatic<std::string>();
    return "Android";
}

}  // namespace GameCode
