// The metadata state: loads the metadata of the eleven precompiled libraries from the asset
// package, one after the other, and registers each with the interpreter.
#pragma once

#include <string>
#include <vector>

#include "tarnwick/launcher/flow/internal/LoadingState.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class PatcherLoadAOTMetaState : public internal::LoadingState {
public:
    // The start of the log line of a refused registration; the code's name or the error's
    // message follows.
    static constexpr const char* kRegisterFailedPrefix = "Register AOT metadata failed: ";

    PatcherLoadAOTMetaState();
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

    // "Assets/HotFix/AOTMeta/" + platform + "/" + assetName + ".bytes".
    std::string LocateAotMeta(const std::string& assetName);

    // The libraries, in the order they are registered; fixed at construction.
    const std::vector<std::string> AOTMetas;

private:
    void LoadAOTMeta();
    Platform::Tasks::Task<> LoadAOTMetaBody();
};

}  // namespace GameCode
