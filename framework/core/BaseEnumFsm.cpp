// Registration, the switch and the destroy pass of the enumeration-keyed machine.
#include "tarnwick/core/BaseEnumFsm.h"

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Type.h"

namespace Tarnwick::Core {

// Holds states in registration order, with an index from id to position, and keeps at most one of
// them current. SetState by id looks the state up and passes it to the overload that runs Leave,
// changes the current state and id, then runs Enter. AddState records a state before calling its
// Create and Init, so the machine can already find it by id during those calls.
void BaseEnumFsm::AddState(const EnumKey& id, std::shared_ptr<IEnumFsmState> state) {
    if (id.IsEmpty()) throw ArgumentNullError("id");
    if (!state) throw ArgumentNullError("state");
    auto [it, inserted] = m_Index.try_emplace(id, m_Dict.size());
    if (!inserted) {
        throw ArgumentError("An item with the same key has already been added. Key: " +
                            id.ToString());
    }
    m_Dict.emplace_back(id, state);
    state->Create(this);
    state->Init();
}

bool BaseEnumFsm::IsState(const EnumKey& id) const {
    return m_CurState && !id.IsEmpty() && m_CurStateEnum == id;
}

void BaseEnumFsm::SetState(const EnumKey& id) {
    if (id.IsEmpty()) throw ArgumentNullError("id");
    auto it = m_Index.find(id);
    if (it == m_Index.end()) return;
    SetState(id, m_Dict[it->second].second);
}

void BaseEnumFsm::SetState(const EnumKey& id, std::shared_ptr<IEnumFsmState> state) {
    if (m_IsBlockedChangeStage) throw Error("Blocked change state: " + id.ToString());
    // One object registered under two ids cannot be switched from one id to the other, because the
    // object itself is already current.
    if ((m_CurState && id == m_CurStateEnum) || state == m_CurState) {
        throw Error("Duplicate set state: " + TypeOfObject(*state).FullName());
    }
    if (const std::shared_ptr<IEnumFsmState> leaving = m_CurState) {
        // The destructor clears the flag even when Leave throws; otherwise every later switch
        // would be refused. It runs before Enter, which may therefore switch again.
        struct Unblock {
            bool& flag;
            ~Unblock() { flag = false; }
        } unblock{m_IsBlockedChangeStage};
        m_IsBlockedChangeStage = true;
        leaving->Leave();
    }
    m_CurState = state;
    m_CurStateEnum = id;
    state->Enter();
}

void BaseEnumFsm::Update() {
    if (const std::shared_ptr<IEnumFsmState> current = m_CurState) current->Update();
}

void BaseEnumFsm::Destroy() {
    if (const std::shared_ptr<IEnumFsmState> current = m_CurState) current->Leave();
    // Indexing with a fresh size check, and holding a copy of the pointer, keeps the loop valid if
    // a state's Destroy registers another state.
    for (std::size_t i = 0; i < m_Dict.size(); ++i) {
        const std::shared_ptr<IEnumFsmState> state = m_Dict[i].second;
        state->Destroy();
    }
    // Both containers are emptied together because the index stores positions in m_Dict.
    m_Dict.clear();
    m_Index.clear();
    m_CurState = nullptr;
    m_CurStateEnum = EnumKey();
}

}  // namespace Tarnwick::Core
