// Brings the asset package's manifest up to date, then moves on to the code patch.
#pragma once

#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class PatcherUpdateManifestState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherUpdateManifestState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

private:
    // Starts the body below; returns at its first pending wait.
    void UpdateManifest();
    Platform::Tasks::Task<> UpdateManifestBody();
};

}  // namespace GameCode
