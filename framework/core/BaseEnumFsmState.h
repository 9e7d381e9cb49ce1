// BaseEnumFsmState: a state of an enumeration-keyed machine made of five optional callbacks.
// Each operation calls its own callback when it is set and does nothing when it is empty.
// Not abstract; derived states may override any operation.
#pragma once

#include <functional>

#include "tarnwick/core/IEnumFsmState.h"

namespace Tarnwick::Core {

class BaseEnumFsmState : public IEnumFsmState {
public:
    using Action = std::function<void()>;

    // Stores the machine in StateMachine.
    void Create(IEnumFsm* stateMachine) override { StateMachine = stateMachine; }
    void Init() override { Run(m_InitAction); }
    void Destroy() override { Run(m_DestroyAction); }
    void Enter() override { Run(m_EnterAction); }
    void Leave() override { Run(m_LeaveAction); }
    void Update() override { Run(m_UpdateAction); }

    const Action& InitAction() const { return m_InitAction; }
    void SetInitAction(Action action) { m_InitAction = std::move(action); }
    const Action& DestroyAction() const { return m_DestroyAction; }
    void SetDestroyAction(Action action) { m_DestroyAction = std::move(action); }
    const Action& EnterAction() const { return m_EnterAction; }
    void SetEnterAction(Action action) { m_EnterAction = std::move(action); }
    const Action& LeaveAction() const { return m_LeaveAction; }
    void SetLeaveAction(Action action) { m_LeaveAction = std::move(action); }
    const Action& UpdateAction() const { return m_UpdateAction; }
    void SetUpdateAction(Action action) { m_UpdateAction = std::move(action); }

protected:
    // The machine that registered this state; not owned.
    IEnumFsm* StateMachine = nullptr;

private:
    static void Run(const Action& action) {
        if (action) action();
    }

    Action m_InitAction;
    Action m_DestroyAction;
    Action m_EnterAction;
    Action m_LeaveAction;
    Action m_UpdateAction;
};

}  // namespace Tarnwick::Core
