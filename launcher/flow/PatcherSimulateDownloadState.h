// The simulated download: with nothing to fetch, the bar fills over 30 frames (0, 1/30 ...
// 29/30), then the finish state follows in the frame of the 30th value.
#pragma once

#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/platform/tasks/Task.h"

namespace GameCode {

class PatcherSimulateDownloadState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherSimulateDownloadState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

private:
    // Starts the body below; returns at its first pending wait.
    void Download();
    Platform::Tasks::Task<> DownloadBody();
};

}  // namespace GameCode
