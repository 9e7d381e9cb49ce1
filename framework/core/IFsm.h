// IFsm: a finite-state machine whose states are objects keyed by their exact class. At most one
// state object per class is registered; a class that is not registered is made (through its
// parameterless constructor) when it is first entered. See BaseFsm for the implementation and
// the full contract of each operation.
#pragma once

#include <concepts>
#include <memory>

#include "tarnwick/core/IFsmState.h"
#include "tarnwick/core/Type.h"

namespace Tarnwick::Core {

class IFsm {
public:
    virtual ~IFsm() = default;

    // Any object the machine was made for; stored, never used, not owned (may be null).
    virtual void* Owner() const = 0;
    // The owner seen as T*. T must be the pointer type the owner was stored with (or a type
    // that pointer converts to without adjustment); the machine cannot check it.
    template <class T>
    T* OwnerAs() const {
        return static_cast<T*>(Owner());
    }

    // True: a left state stays registered for a later return. False: it is unregistered and
    // destroyed when it is left.
    virtual bool IsKeepStateWhenLeave() const = 0;

    // The current state, or null. During a change this still names the state being left
    // until the target is current. The returned pointer shares ownership, so a caller may keep
    // the object alive past the machine's own use of it.
    virtual std::shared_ptr<IFsmState> CurState() const = 0;

    // The generic forms pass Type::Of<T>() to the class forms below.
    template <class T>
        requires std::derived_from<T, IFsmState>
    bool IsState() const {
        return IsState(Type::Of<T>());
    }
    template <class T>
        requires std::derived_from<T, IFsmState>
    void SetState() {
        SetState(Type::Of<T>());
    }
    template <class T>
        requires std::derived_from<T, IFsmState>
    void RemoveState() {
        RemoveState(Type::Of<T>());
    }

    // True when a state is current and its exact class is `type`. `type` must be a state
    // class, else ArgumentError.
    virtual bool IsState(const Type& type) const = 0;
    // Makes the state of class `type` current, leaving the current one first; synchronous:
    // when it returns the target's Enter has run. Errors: ArgumentError (not a state class),
    // Error "Blocked change state: {0}" (asked from a new state's Create or Init),
    // Error "Duplicate set state: {0}" (the class is current), Error "Cannot create an
    // instance of {0}: ..." (the class cannot be made).
    virtual void SetState(const Type& type) = 0;
    // Unregisters and destroys the registered state of class `type`; nothing when none is.
    // Error "Error remove state when in using: {0}" when it is the current state.
    virtual void RemoveState(const Type& type) = 0;
    // Calls Update of the current state, if any.
    virtual void Update() = 0;
    // Leaves the current state, destroys and forgets every state; the machine may be used
    // again afterwards.
    virtual void Destroy() = 0;

    // A token that lives exactly as long as the machine. A state whose own work outlives the
    // machine (a coroutine resuming after the machine's owner went away) tests it before it
    // touches the machine.
    std::weak_ptr<const void> LifeToken() const { return m_LifeToken; }

private:
    std::shared_ptr<const void> m_LifeToken = std::make_shared<int>(0);
};

}  // namespace Tarnwick::Core
