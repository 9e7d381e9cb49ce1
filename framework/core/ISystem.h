// ISystem and the phase interfaces: a system takes part in a module's phase by implementing
// that phase's interface. One object may implement any combination. Every phase interface
// except ISteadyStepSystem extends ISystem (virtually, so an object that implements several
// has one ISystem); an object joins a module as an ISystem, so a fixed-step system also
// implements ISystem or another phase interface.
#pragma once

namespace Tarnwick::Core {

// Marker of a system.
class ISystem {
public:
    virtual ~ISystem() = default;
};

// Init runs when the system joins a module, in list order.
class IInitSystem : public virtual ISystem {
public:
    virtual void Init() = 0;
};

// AfterInit runs after every Init of the same pass, in list order.
class IAfterInitSystem : public virtual ISystem {
public:
    virtual void AfterInit() = 0;
};

// Update runs in every Update pass while the module runs.
class IUpdateSystem : public virtual ISystem {
public:
    virtual void Update() = 0;
};

// FixedStep runs in every FixedStep pass while the module runs.
class ISteadyStepSystem {
public:
    virtual ~ISteadyStepSystem() = default;
    virtual void FixedStep() = 0;
};

// Destroy runs on the module's Destroy (reverse list order) or when the system is removed.
class IDestroySystem : public virtual ISystem {
public:
    virtual void Destroy() = 0;
};

// AfterDestroy runs after every Destroy of the same pass, in reverse list order.
class IAfterDestroySystem : public virtual ISystem {
public:
    virtual void AfterDestroy() = 0;
};

}  // namespace Tarnwick::Core
