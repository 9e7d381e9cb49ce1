// The machine builder's registrations.
#include "tarnwick/core/DefaultEnumFsmBuilder.h"

#include "tarnwick/core/Errors.h"

namespace Tarnwick::Core {

namespace {

// Each registering call makes a state, sets its callbacks, hands it to the one shared machine and
// returns the builder for chaining. The callbacks must be in place before AddState, since that
// already runs the state's Init. The calls for a single callback share one helper, which takes the
// setter to use as a member pointer.
std::shared_ptr<BaseEnumFsmState> StateWith(void (BaseEnumFsmState::*set)(BaseEnumFsmState::Action),
                                            BaseEnumFsmState::Action action) {
    auto state = std::make_shared<BaseEnumFsmState>();
    ((*state).*set)(std::move(action));
    return state;
}

}  // namespace

DefaultEnumFsmBuilder::DefaultEnumFsmBuilder() : m_Fsm(std::make_shared<BaseEnumFsm>()) {}

DefaultEnumFsmBuilder& DefaultEnumFsmBuilder::Owner(void* owner) {
    // Init callbacks of states registered earlier have already run, so set the owner first if they
    // depend on it.
    m_Fsm->SetOwner(owner);
    return *this;
}

DefaultEnumFsmBuilder& DefaultEnumFsmBuilder::State(const EnumKey& id, const StateAction& action) {
    if (!action) throw ArgumentNullError("action");
    DefaultEnumFsmStateBuilder builder;
    // Runs before the id reaches the machine: an error thrown here registers nothing, and a
    // duplicate id is refused only after the action has run.
    action(builder);
    m_Fsm->AddState(id, builder.Build());
    return *this;
}

// All five callbacks have the same type, so swapped arguments still compile; note that leave comes
// before init.
DefaultEnumFsmBuilder& DefaultEnumFsmBuilder::State(const EnumKey& id, Action enterAction,
                                                    Action leaveAction, Action initAction,
                                                    Action destroyAction, Action updateAction) {
    auto state = std::make_shared<BaseEnumFsmState>();
    state->SetEnterAction(std::move(enterAction));
    state->SetLeaveAction(std::move(leaveAction));
    state->SetInitAction(std::move(initAction));
    state->SetDestroyAction(std::move(destroyAction));
    state->SetUpdateAction(std::move(updateAction));
    m_Fsm->AddState(id, std::move(state));
    return *this;
}

DefaultEnumFsmBuilder& DefaultEnumFsmBuilder::Enter(const EnumKey& id, Action action) {
    m_Fsm->AddState(id, StateWith(&BaseEnumFsmState::SetEnterAction, std::move(action)));
    return *this;
}

DefaultEnumFsmBuilder& DefaultEnumFsmBuilder::Init(const EnumKey& id, Action action) {
    m_Fsm->AddState(id, StateWith(&BaseEnumFsmState::SetInitAction, std::move(action)));
    return *this;
}

DefaultEnumFsmBuilder& DefaultEnumFsmBuilder::Update(const EnumKey& id, Action action) {
    m_Fsm->AddState(id, StateWith(&BaseEnumFsmState::SetUpdateAction, std::move(action)));
    return *this;
}

}  // namespace Tarnwick::Core
