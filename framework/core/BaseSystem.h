// BaseSystem: a ready base for systems that take part in init, update and destroy; all three
// do nothing until a derived system overrides them. Every BaseSystem is in its module's
// update list.
#pragma once

#include "tarnwick/core/ISystem.h"

namespace Tarnwick::Core {

class BaseSystem : public IInitSystem, public IDestroySystem, public IUpdateSystem {
public:
    void Destroy() override {}
    void Init() override {}
    void Update() override {}

protected:
    BaseSystem() = default;
};

}  // namespace Tarnwick::Core
