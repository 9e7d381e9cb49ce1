// What the three loading states (code patch, metadata, game code) share: where a code module
// lies in the package, and how a step that finds nothing to load, or cannot apply what it
// loaded, ends.
#pragma once

#include <string>

#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/launcher/flow/PatcherWaitChoiceState.h"
#include "tarnwick/launcher/flow/PlatformHelper.h"
#include "tarnwick/launcher/flow/internal/Raise.h"

namespace GameCode::internal {

class LoadingState : public Tarnwick::Core::BaseFsmState {
protected:
    LoadingState() = default;

    // "Assets/HotFix/Code/" + platform + "/" + assetName + ".bytes": where both code states
    // find their module.
    static std::string CodeLocation(const std::string& assetName) {
        return "Assets/HotFix/Code/" + PlatformHelper::GetPlatformString() + "/" + assetName +
               ".bytes";
    }

    // The error line `message`, the move to the waiting state, then ResourceFail on the
    // driver's hub (whose dialog offers quitting only).
    void FailResource(const std::string& message) {
        Platform::Engine::Log::Error(message);
        SetState<PatcherWaitChoiceState>();
        Raise(PatcherEventEnum::ResourceFail);
    }
};

}  // namespace GameCode::internal
