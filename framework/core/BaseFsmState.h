// BaseFsmState: the base of the states of a type-keyed machine. Every hook does nothing by
// default (Create stores the machine); a state overrides what it needs and moves its machine
// on with SetState<T>().
//
// Lifetime: the machine holds its states through std::shared_ptr. A state whose work goes on
// after the machine has dropped it (a coroutine or callback that resumes in a later frame)
// keeps itself alive by holding shared_from_this():
//   auto self = std::static_pointer_cast<MyState>(shared_from_this());
// While its own hook runs (the Enter that asked for the change, an Update) the machine keeps
// it alive itself.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/IFsm.h"
#include "tarnwick/core/IFsmState.h"

namespace Tarnwick::Core {

class BaseFsmState : public IFsmState, public std::enable_shared_from_this<BaseFsmState> {
public:
    // Stores the machine in StateMachine().
    void Create(IFsm* stateMachine) override {
        m_StateMachine = stateMachine;
        m_MachineLife = stateMachine ? stateMachine->LifeToken() : std::weak_ptr<const void>();
    }
    void Init() override {}
    void Destroy() override {}
    void Enter() override {}
    void Leave() override {}
    void Update() override {}

protected:
    BaseFsmState() = default;

    // The machine this state was registered with. Not owned: null before the state is
    // registered and again once the machine has been destroyed, so work of the state that
    // outlives the machine finds no machine rather than a freed one.
    IFsm* StateMachine() const { return m_MachineLife.expired() ? nullptr : m_StateMachine; }

    // Asks the machine to SetState<T>() (see IFsm::SetState for order and errors). A state
    // that was never registered has no machine: NullReferenceError.
    template <class T>
        requires std::derived_from<T, IFsmState> && std::is_default_constructible_v<T>
    void SetState() {
        IFsm* machine = StateMachine();
        if (!machine) throw NullReferenceError();
        machine->SetState<T>();
    }

private:
    IFsm* m_StateMachine = nullptr;
    std::weak_ptr<const void> m_MachineLife;
};

}  // namespace Tarnwick::Core
