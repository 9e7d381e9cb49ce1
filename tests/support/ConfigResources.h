// Configuration resources for a test: points the resource folder at a temporary folder,
// writes "Config/BuildTarget" and "Config/GameConfig" there and forgets any loaded
// configuration, so that the next touch of GameConfig reads them.
#pragma once

#include <string>

#include "tarnwick/platform/engine/Resources.h"
#include "tarnwick/launcher/services/GameConfig.h"
#include "support/TempFolder.h"

namespace TestSupport {

inline void UseConfig(
    const TempFolder& folder, const std::string& buildTarget, const std::string& serverUrl,
    const std::string& gameJson = R"({"RepoVersion":0,"HotUpdate":1,"OnlineAB":1})") {
    Platform::Engine::Resources::SetRoot(folder.Path());
    folder.Write("Config/BuildTarget.json",
                 R"({"BuildTarget":")" + buildTarget + R"(","ServerUrl":")" + serverUrl + "\"}");
    folder.Write("Config/GameConfig.json", gameJson);
    GameCode::GameConfig::ResetForTests();
}

}  // namespace TestSupport
