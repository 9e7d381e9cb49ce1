// BaseEnumFsm: the standard enumeration-keyed machine. It may be derived from; its interface
// operations cannot be overridden.
//
//   AddState(id, state)  registers, then state.Create(this) and state.Init(); nothing is
//                        entered. An id already registered is an ArgumentError raised before
//                        anything changes; a missing id or state an ArgumentNullError.
//   SetState(id)         an unregistered id does nothing; otherwise the switch below.
//   Update()             Update of the current state, if any.
//   Destroy()            Leave of the current state, Destroy of every registration in
//                        registration order (a state registered twice is destroyed twice),
//                        then forgets them all; the machine can be filled again.
//
// The switch to (id, state): Error "Blocked change state: {0}" (the id's text) when asked from
// the current state's Leave during another switch; Error "Duplicate set state: {0}" (the
// target's class full name) when the id or the state object is current. Otherwise Leave of the
// current state, then the target becomes current, then its Enter runs. Because the target is
// current before its Enter, an Enter may switch again; that nested switch completes before the
// outer call returns. While Leave runs, the old state is still current.
//
// An error from a state passes to the caller and the machine stays as it stood at that step: a
// failing Leave leaves the old state current, the target not entered and the blocked flag
// cleared; a failing Enter leaves the target current; a failing Destroy stops the pass with all
// registrations and the current state still in place.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarnwick/core/IEnumFsm.h"

namespace Tarnwick::Core {

class BaseEnumFsm : public IEnumFsm {
public:
    BaseEnumFsm() = default;

    void* Owner() const final { return m_Owner; }
    void SetOwner(void* owner) { m_Owner = owner; }
    const std::shared_ptr<IEnumFsmState>& CurState() const final { return m_CurState; }
    const EnumKey& CurStateEnum() const final { return m_CurStateEnum; }
    // Stays empty: no operation names the machine.
    const std::string& Name() const { return m_Name; }

    void AddState(const EnumKey& id, std::shared_ptr<IEnumFsmState> state) final;
    // True when a state is current and it was entered under `id`.
    bool IsState(const EnumKey& id) const final;
    void SetState(const EnumKey& id) final;
    void Update() final;
    void Destroy() final;

protected:
    // The switch itself, with the target state already looked up.
    void SetState(const EnumKey& id, std::shared_ptr<IEnumFsmState> state);

    // One entry per registration, in registration order.
    std::vector<std::pair<EnumKey, std::shared_ptr<IEnumFsmState>>> m_Dict;
    bool m_IsBlockedChangeStage = false;

private:
    std::unordered_map<EnumKey, std::size_t> m_Index;  // id -> position in m_Dict
    void* m_Owner = nullptr;
    std::shared_ptr<IEnumFsmState> m_CurState;
    EnumKey m_CurStateEnum;
    std::string m_Name;
};

}  // namespace Tarnwick::Core
