// SceneObjectPoolItemHolder: pools scene objects. A handed-out object is reset to local
// position zero, identity rotation and scale one, and activated; a given-back one is
// deactivated; a discarded one is destroyed through the engine (at the end of the frame step).
//
// The holder keeps a shared reference to its object, so a test of the engine's destroyed state
// never reads freed memory, even after the engine has let the object go.
#pragma once

#include <memory>

#include "tarnwick/core/PoolItemHolder.h"
#include "tarnwick/platform/engine/GameObject.h"

namespace Tarnwick::Engine {

class SceneObjectPoolItemHolder
    : public Core::PoolItemHolder<std::shared_ptr<Platform::Engine::GameObject>> {
public:
    // Without a creator, each new holder makes a new empty scene object.
    explicit SceneObjectPoolItemHolder(Creator creator = nullptr);

    // The base hand-out, then, when the object exists (set and not destroyed), its reset and
    // activation.
    void OnCreate(Core::Pool* pool, bool isFromPool) override;
    // Deactivates the object when one is set.
    void OnRecycle() override;
    // Destroys the object and forgets it when it exists; otherwise nothing.
    void OnDiscard() override;
};

}  // namespace Tarnwick::Engine
