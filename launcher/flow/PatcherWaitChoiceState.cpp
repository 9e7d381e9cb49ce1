#include "tarnwick/launcher/flow/PatcherWaitChoiceState.h"

#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

void PatcherWaitChoiceState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherWaitChoiceState-Enter0">())
        return patch->Invoke<void>(this);
}

}  // namespace GameCode
