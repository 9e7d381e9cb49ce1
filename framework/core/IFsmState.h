// IFsmState: a state of a type-keyed state machine (IFsm). The machine calls the hooks at
// fixed moments; none returns a value, and the machine catches no error a hook raises.
#pragma once

namespace Tarnwick::Core {

class IFsm;

class IFsmState {
public:
    virtual ~IFsmState() = default;

    // When the machine registers the state (AddState, a factory, or SetState making it on
    // first entry); `stateMachine` is the machine, which does not belong to the state.
    virtual void Create(IFsm* stateMachine) = 0;
    // Right after Create.
    virtual void Init() = 0;
    // When the machine drops the state: after it was left on a machine that does not keep
    // left states, by RemoveState, or by the machine's Destroy. The object itself stays valid
    // while someone (its own running code included) still holds it.
    virtual void Destroy() = 0;
    // When the state becomes current.
    virtual void Enter() = 0;
    // When the state stops being current, also when the machine is destroyed.
    virtual void Leave() = 0;
    // At every machine Update while the state is current.
    virtual void Update() = 0;
};

}  // namespace Tarnwick::Core
