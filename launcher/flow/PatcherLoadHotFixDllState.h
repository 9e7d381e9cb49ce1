// The code-patch state: loads the code patch "HotFix" from the asset package and hands it to
// the patch virtual machine; an empty file means there is no patch.
#pragma once

#include <string>

#include "tarnwick/launcher/flow/internal/LoadingState.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class PatcherLoadHotFixDllState : public internal::LoadingState {
public:
    PatcherLoadHotFixDllState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

    // Starts the body below; returns at its first pending wait.
    void LoadHotFixDll();
    // "Assets/HotFix/Code/" + platform + "/" + assetName + ".bytes".
    std::string LocateDll(const std::string& assetName);

private:
    Platform::Tasks::Task<> LoadHotFixDllBody();
};

}  // namespace GameCode
