// The handle of a scene load. A scene asset's bytes name a scene registered with
// Engine::RegisterScene; the load reads and verifies the asset, then asks the engine to load
// that scene. Succeed once the engine has built it.
#pragma once

#include <string>

#include "tarnwick/platform/assets/AsyncOperation.h"

namespace Platform::Assets {

class SceneHandle : public AsyncOperation {
public:
    // The registered scene's name, known once the asset is read.
    const std::string& SceneName() const { return m_SceneName; }
    // Whether the load waits for UnSuspend before the scene is activated.
    bool IsSuspended() const { return m_Suspended; }
    // Lets a load started with suspendLoad go on.
    void UnSuspend() { m_Suspended = false; }

    void SetSceneName(std::string name) { m_SceneName = std::move(name); }
    void SetSuspended(bool on) { m_Suspended = on; }

private:
    std::string m_SceneName;
    bool m_Suspended = false;
};

}  // namespace Platform::Assets
