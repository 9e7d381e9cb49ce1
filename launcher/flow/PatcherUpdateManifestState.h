// Brings the asset package's manifest up to date, then moves on to the code patch.
#pragma once

#include "core/BaseFsmState.h"
#include "tasks/Task.h"

namespace GameCode {

class PatcherUpdateManifestState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherUpdateManifestState() = default;
    void Enter() override;

private:
    Platform::Tasks::Task<> UpdateManifest();
};

}  // namespace GameCode
