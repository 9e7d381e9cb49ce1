// The version check: asks the version service, keeps its answer in GameConfig, and moves on
// unless the answer is missing or names a newer application build.
#pragma once

#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class PatcherGetVersionState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherGetVersionState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

private:
    // Starts the version check's body below; returns at its first pending wait.
    void GetVersion();
    Platform::Tasks::Task<> GetVersionBody();
};

}  // namespace GameCode
