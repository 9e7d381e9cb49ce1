// DefaultEnumFsmStateBuilder: fills in the callbacks of one BaseEnumFsmState, fluently. Each
// setter replaces an earlier callback of the same kind; Build returns the same state at every
// call.
#pragma once

#include <memory>

#include "tarnwick/core/BaseEnumFsmState.h"

namespace Tarnwick::Core {

class DefaultEnumFsmStateBuilder {
public:
    using Action = BaseEnumFsmState::Action;

    DefaultEnumFsmStateBuilder() : m_State(std::make_shared<BaseEnumFsmState>()) {}

    DefaultEnumFsmStateBuilder& Init(Action action) {
        m_State->SetInitAction(std::move(action));
        return *this;
    }
    DefaultEnumFsmStateBuilder& Enter(Action action) {
        m_State->SetEnterAction(std::move(action));
        return *this;
    }
    DefaultEnumFsmStateBuilder& Leave(Action action) {
        m_State->SetLeaveAction(std::move(action));
        return *this;
    }
    DefaultEnumFsmStateBuilder& Destroy(Action action) {
        m_State->SetDestroyAction(std::move(action));
        return *this;
    }
    DefaultEnumFsmStateBuilder& Update(Action action) {
        m_State->SetUpdateAction(std::move(action));
        return *this;
    }

    std::shared_ptr<IEnumFsmState> Build() const { return m_State; }

private:
    std::shared_ptr<BaseEnumFsmState> m_State;
};

}  // namespace Tarnwick::Core
