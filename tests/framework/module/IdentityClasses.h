// Classes that both the identity test and the module it loads at run time compile: every
// member is inline, so each side has its own compiler record of each class, as game code
// loaded at run time does.
#pragma once

#include <memory>

#include "tarnwick/core/BaseEntity.h"
#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/core/IEntity.h"
#include "tarnwick/core/IFsmState.h"
#include "tarnwick/core/Type.h"

namespace IdentityModule {

struct ModuleState : Tarnwick::Core::BaseFsmState {
    void Enter() override { ++entered; }
    int entered = 0;
};

struct ModuleEntity : Tarnwick::Core::BaseEntity {};

// The module's entry points, found with dlsym.
using MakeStateFn = void (*)(std::shared_ptr<Tarnwick::Core::IFsmState>* out);
using MakeEntityFn = void (*)(std::shared_ptr<Tarnwick::Core::IEntity>* out);
using TypeFn = void (*)(Tarnwick::Core::Type* out);

}  // namespace IdentityModule
