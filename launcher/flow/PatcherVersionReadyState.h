// Starts the asset package, then moves on to the manifest update.
#pragma once

#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class PatcherVersionReadyState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherVersionReadyState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

private:
    // Whether the package's initialisation succeeded is not examined here: the manifest
    // update that follows reports a package that cannot serve it.
    void InitAsync();
    Platform::Tasks::Task<> InitAsyncBody();
};

}  // namespace GameCode
