// IEnumFsm: a finite-state machine whose states are registered explicitly under enumeration
// values (ids). Ids of different enumerations never match, even with equal numbers, and one
// machine may hold ids of several enumerations. A state stays registered when it is left and
// may be entered again. See BaseEnumFsm for the implementation.
#pragma once

#include <memory>

#include "tarnwick/core/EnumKey.h"
#include "tarnwick/core/IEnumFsmState.h"

namespace Tarnwick::Core {

class IEnumFsm {
public:
    virtual ~IEnumFsm() = default;

    // Any object the machine was made for; stored, never used, not owned (may be null).
    virtual void* Owner() const = 0;
    // The current state, or null.
    virtual const std::shared_ptr<IEnumFsmState>& CurState() const = 0;
    // The id under which the current state was entered; the empty key when none is current.
    virtual const EnumKey& CurStateEnum() const = 0;

    virtual void AddState(const EnumKey& id, std::shared_ptr<IEnumFsmState> state) = 0;
    virtual bool IsState(const EnumKey& id) const = 0;
    virtual void SetState(const EnumKey& id) = 0;
    virtual void Update() = 0;
    virtual void Destroy() = 0;
};

}  // namespace Tarnwick::Core
