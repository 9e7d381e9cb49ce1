// DefaultEnumFsmBuilder: assembles a BaseEnumFsm from callbacks, fluently. Every operation that
// makes a state registers it on the machine at once (AddState), so the state's Create and Init,
// and with them an init callback, run during that builder call. Every call adds a separate
// state: a second call with an id already used is refused by AddState as a duplicate. Build
// returns the same machine at every call and does not end the builder. No state is entered.
#pragma once

#include <functional>
#include <memory>

#include "tarnwick/core/BaseEnumFsm.h"
#include "tarnwick/core/DefaultEnumFsmStateBuilder.h"

namespace Tarnwick::Core {

class DefaultEnumFsmBuilder {
public:
    using Action = BaseEnumFsmState::Action;
    using StateAction = std::function<void(DefaultEnumFsmStateBuilder&)>;

    DefaultEnumFsmBuilder();

    DefaultEnumFsmBuilder& Owner(void* owner);
    // Lets `action` fill a new state builder, then registers its state under `id`. A missing
    // action is an ArgumentNullError, raised before anything is registered.
    DefaultEnumFsmBuilder& State(const EnumKey& id, const StateAction& action);
    // Registers a state holding the five callbacks (all but the enter callback may be left out).
    DefaultEnumFsmBuilder& State(const EnumKey& id, Action enterAction, Action leaveAction = {},
                                 Action initAction = {}, Action destroyAction = {},
                                 Action updateAction = {});
    // Each registers a state whose only callback is the given one.
    DefaultEnumFsmBuilder& Enter(const EnumKey& id, Action action);
    DefaultEnumFsmBuilder& Init(const EnumKey& id, Action action);
    DefaultEnumFsmBuilder& Update(const EnumKey& id, Action action);

    std::shared_ptr<BaseEnumFsm> Build() const { return m_Fsm; }

private:
    std::shared_ptr<BaseEnumFsm> m_Fsm;
};

}  // namespace Tarnwick::Core
