#include "tarnwick/launcher/flow/PatcherFinishState.h"

#include "tarnwick/platform/assets/AssetsManager.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

void PatcherFinishState::Enter() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherFinishState-Enter0">())
        return patch->Invoke<void>(this);
    LoadScene();
}

void PatcherFinishState::LoadScene() {
    if (auto patch = PatchHook::Find<"GameCode-PatcherFinishState-LoadScene0">())
        return patch->Invoke<void>(this);
    // Gives "Assets/Scenes/StartupScene.scene"; LocateScene has its own hook, so a replacement can
    // change the path alone.
    std::string location = LocateScene("StartupScene");
    Platform::Assets::AssetsManager::LoadSceneAsync(location, Platform::Engine::LoadSceneMode::Single,
                                                    false, 100);
}

std::string PatcherFinishState::LocateScene(const std::string& assetName) {
    if (auto patch = PatchHook::Find<"GameCode-PatcherFinishState-LocateScene0">())
        return patch->Invoke<std::string>(this, assetName);
    return "Assets/Scenes/" + assetName + kSceneExtension;
}

}  // namespace GameCode
