// The version check: asks the version service, keeps its answer in GameConfig, and moves on
// unless the answer is missing or names a newer application build.
#pragma once

#include "core/BaseFsmState.h"
#include "tasks/Task.h"

namespace GameCode {

class PatcherGetVersionState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherGetVersionState() = default;
    void Enter() override;

private:
    Platform::Tasks::Task<> GetVersion();
};

}  // namespace GameCode
