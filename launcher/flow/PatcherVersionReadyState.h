// Starts the asset package, then moves on to the manifest update.
#pragma once

#include "core/BaseFsmState.h"
#include "tasks/Task.h"

namespace GameCode {

class PatcherVersionReadyState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherVersionReadyState() = default;
    void Enter() override;

private:
    // Whether the package's initialisation succeeded is not examined here: the manifest
    // update that follows reports a package that cannot serve it.
    Platform::Tasks::Task<> InitAsync();
};

}  // namespace GameCode
