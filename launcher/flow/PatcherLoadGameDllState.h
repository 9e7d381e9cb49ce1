// The game-code state: loads the game's code module "Game" from the asset package.
#pragma once

#include <string>

#include "tarnwick/launcher/flow/internal/LoadingState.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class PatcherLoadGameDllState : public internal::LoadingState {
public:
    PatcherLoadGameDllState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

    void LoadGameDll();
    // "Assets/HotFix/Code/" + platform + "/" + assetName + ".bytes".
    std::string LocateDll(const std::string& assetName);

private:
    // A module that cannot be loaded ends the body with its error (logged as unhandled):
    // the flow stays here.
    Platform::Tasks::Task<> LoadGameDllBody();
};

}  // namespace GameCode
