// The flow's first state: settings for the whole start-up, then on to the version check,
// all inside Enter.
#pragma once

#include "tarnwick/core/BaseFsmState.h"

namespace GameCode {

class PatcherInitState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherInitState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

private:
    // Runs in the background, 60 frames per second, then SetState<PatcherGetVersionState>().
    // Waits for nothing despite its name.
    void InitAsync();
};

}  // namespace GameCode
