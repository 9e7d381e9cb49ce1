// IEnumFsmState: a state of an enumeration-keyed machine. The machine calls Create and then
// Init when the state is registered, Enter when it becomes current, Update on every machine
// update while it is current, Leave when it stops being current (also when the machine is
// destroyed while it is current) and Destroy when the machine is destroyed.
#pragma once

namespace Tarnwick::Core {

class IEnumFsm;

class IEnumFsmState {
public:
    virtual ~IEnumFsmState() = default;
    // `stateMachine` is the registering machine; it is not owned by the state.
    virtual void Create(IEnumFsm* stateMachine) = 0;
    virtual void Init() = 0;
    virtual void Destroy() = 0;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    virtual void Update() = 0;
};

}  // namespace Tarnwick::Core
