#include "tarnwick/launcher/flow/PatcherInitState.h"

#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/launcher/flow/PatcherGetVersionState.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

void PatcherInitState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherInitState-Enter0">())
        return patch->Invoke<void>(this);
    InitAsync();
}

void PatcherInitState::InitAsync() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherInitState-InitAsync0">())
        return patch->Invoke<void>(this);
    Platform::Engine::Application::SetRunInBackground(true);
    Platform::Engine::Application::SetTargetFrameRate(60);
    SetState<PatcherGetVersionState>();
}

}  // namespace GameCode
