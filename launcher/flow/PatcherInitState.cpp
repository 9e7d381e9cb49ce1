#include "flow/PatcherInitState.h"

#include "engine/Application.h"
#include "flow/PatcherGetVersionState.h"

namespace GameCode {

void PatcherInitState::Enter() { InitAsync(); }

void PatcherInitState::InitAsync() {
    Platform::Engine::Application::SetRunInBackground(true);
    Platform::Engine::Application::SetTargetFrameRate(60);
    SetState<PatcherGetVersionState>();
}

}  // namespace GameCode
