// The state the flow rests in while the confirm dialog waits for the player.
#pragma once

#include "tarnwick/core/BaseFsmState.h"

namespace GameCode {

class PatcherWaitChoiceState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherWaitChoiceState() = default;
    // Does nothing: only a dialog button moves the machine on from here.
    void Enter() override;

    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }
};

}  // namespace GameCode
