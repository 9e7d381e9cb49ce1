#include "flow/PatcherFinishState.h"

#include "assets/AssetsManager.h"

namespace GameCode {

void PatcherFinishState::Enter() { LoadScene(); }

void PatcherFinishState::LoadScene() {
    std::string location = LocateScene("StartupScene");
    Platform::Assets::AssetsManager::LoadSceneAsync(location, Platform::Engine::LoadSceneMode::Single,
                                                    false, 100);
}

std::string PatcherFinishState::LocateScene(const std::string& assetName) {
    return "Assets/Scenes/" + assetName + kSceneExtension;
}

}  // namespace GameCode
