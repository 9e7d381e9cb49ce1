// The flow's last state: starts loading the game's start-up scene, which replaces the
// launcher's scene. The load is not observed.
#pragma once

#include <string>

#include "tarnwick/core/BaseFsmState.h"

namespace GameCode {

class PatcherFinishState : public Tarnwick::Core::BaseFsmState {
public:
    // The scene file extension of the asset package.
    static constexpr const char* kSceneExtension = ".scene";

    PatcherFinishState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

    // Loads LocateScene("StartupScene") in single mode, activated at once, priority 100.
    void LoadScene();
    // "Assets/Scenes/" + assetName + the scene file extension.
    std::string LocateScene(const std::string& assetName);
};

}  // namespace GameCode
