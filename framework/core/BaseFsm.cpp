// The type-keyed state machine: registration, the change sequence and teardown.
#include "tarnwick/core/BaseFsm.h"

#include <utility>

#include "tarnwick/core/Errors.h"

namespace Tarnwick::Core {
namespace {

Type ClassOf(const IFsmState& state) {
    return TypeOfObject(state);
}

// Clears the change lock when the new state's Create or Init ends, also by an error.
class LockScope {
public:
    explicit LockScope(bool& lock) : m_Lock(lock) { m_Lock = true; }
    ~LockScope() { m_Lock = false; }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    bool& m_Lock;
};

}  // namespace

class BaseFsm::ChangeScope {
public:
    explicit ChangeScope(BaseFsm& fsm) : m_Fsm(fsm) { ++m_Fsm.m_ChangeDepth; }
    ~ChangeScope() {
        if (--m_Fsm.m_ChangeDepth == 0 && !m_Fsm.m_Retired.empty()) {
            // Taken out first: a destructor may use the machine again. The storage comes back
            // for the next change.
            std::vector<std::shared_ptr<IFsmState>> retired;
            retired.swap(m_Fsm.m_Retired);
            retired.clear();
            if (m_Fsm.m_Retired.capacity() == 0) m_Fsm.m_Retired.swap(retired);
        }
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    BaseFsm& m_Fsm;
};

BaseFsm::BaseFsm() = default;
BaseFsm::~BaseFsm() = default;

std::shared_ptr<IFsm> BaseFsm::Create(void* owner,
                                      const std::vector<std::shared_ptr<IFsmState>>& states,
                                      std::optional<std::string> name, bool keepStateWhenLeave) {
    auto fsm = std::make_shared<BaseFsm>();
    fsm->m_Owner = owner;
    fsm->m_Name = name ? std::move(*name) : std::string("<none>");
    fsm->m_IsKeepStateWhenLeave = keepStateWhenLeave;
    for (const auto& state : states) {
        if (!state) throw ArgumentNullError("state");
        Type cls = ClassOf(*state);
        if (fsm->Find(cls)) {
            throw ArgumentError("An item with the same key has already been added. Key: " +
                                cls.FullName());
        }
        fsm->Register(cls, state);
    }
    return fsm;
}

std::shared_ptr<IFsm> BaseFsm::Create(void* owner, std::optional<std::string> name,
                                      bool keepStateWhenLeave) {
    return Create(owner, {}, std::move(name), keepStateWhenLeave);
}

std::shared_ptr<IFsmState> BaseFsm::CurState() const {
    if (!m_Cur) return nullptr;
    if (m_CurDetached) return m_Detached;
    auto it = m_States.find(m_CurClass);
    return it == m_States.end() ? nullptr : it->second;
}

std::shared_ptr<IFsmState>* BaseFsm::Find(const Type& type) {
    auto it = m_States.find(type);
    return it == m_States.end() ? nullptr : &it->second;
}

std::shared_ptr<IFsmState> BaseFsm::Erase(const Type& type) {
    auto it = m_States.find(type);
    if (it == m_States.end()) return nullptr;
    std::shared_ptr<IFsmState> state = std::move(it->second);
    m_States.erase(it);
    return state;
}

void BaseFsm::Drop(std::shared_ptr<IFsmState> state) {
    if (m_ChangeDepth > 0 && state) m_Retired.push_back(std::move(state));
}

void BaseFsm::Register(const Type& cls, const std::shared_ptr<IFsmState>& state) {
    m_States.emplace(cls, state);
    state->Create(this);
    state->Init();
}

void BaseFsm::AddState(std::shared_ptr<IFsmState> state) {
    if (!state) throw ArgumentNullError("state");
    Type cls = ClassOf(*state);
    if (Find(cls)) throw Error("Duplicate add state: " + cls.FullName());
    Register(cls, state);
}

void BaseFsm::RequireStateClass(const Type& type) {
    if (!type.Is<IFsmState>()) throw ArgumentError();
}

bool BaseFsm::IsState(const Type& type) const {
    RequireStateClass(type);
    return m_Cur && m_CurClass == type;
}

void BaseFsm::SetState(const Type& type) {
    RequireStateClass(type);
    if (m_IsBlockedChangeStage) throw Error("Blocked change state: " + type.FullName());

    // The states this change lets go of stay alive until the outermost change ends: the state
    // being left may be asking for this change from its Enter.
    ChangeScope change(*this);
    if (IFsmState* leaving = m_Cur) {
        if (m_CurClass == type) throw Error("Duplicate set state: " + type.FullName());
        leaving->Leave();
        if (!IsKeepStateWhenLeave()) {
            // Only this very object: after an earlier failed Destroy it is no longer
            // registered (it is held in m_Detached), and another object of its class may be.
            if (!m_CurDetached) {
                m_Detached = Erase(m_CurClass);
                m_CurDetached = true;
            }
            leaving->Destroy();
        }
    }

    IFsmState* target = nullptr;
    if (std::shared_ptr<IFsmState>* slot = Find(type)) {
        target = slot->get();
    } else {
        std::shared_ptr<IFsmState> made = type.CreateInstance<IFsmState>();
        if (!made) {
            throw Error("Cannot create an instance of " + type.FullName() +
                        ": the class is abstract or has no parameterless constructor");
        }
        target = made.get();
        m_States.emplace(type, std::move(made));
        LockScope lock(m_IsBlockedChangeStage);
        target->Create(this);
        target->Init();
    }

    m_Cur = target;
    m_CurClass = type;
    if (m_CurDetached) {
        m_CurDetached = false;
        Drop(std::move(m_Detached));
        m_Detached.reset();
    }
    // The map keeps the state alive through its Enter; a change it makes from there retires
    // it rather than freeing it.
    target->Enter();
}

void BaseFsm::RemoveState(const Type& type) {
    std::shared_ptr<IFsmState>* slot = Find(type);
    if (!slot) return;
    if (slot->get() == m_Cur) {
        throw Error("Error remove state when in using: " + type.FullName());
    }
    std::shared_ptr<IFsmState> removed = Erase(type);
    removed->Destroy();
    Drop(std::move(removed));
}

void BaseFsm::Update() {
    // Held: the state may change the machine from its Update.
    if (std::shared_ptr<IFsmState> current = CurState()) current->Update();
}

void BaseFsm::Destroy() {
    std::shared_ptr<IFsmState> current = CurState();
    if (current) current->Leave();
    // A snapshot, so that the objects stay alive through their Destroy.
    std::vector<std::shared_ptr<IFsmState>> states;
    states.reserve(m_States.size() + 1);
    bool currentRegistered = false;
    for (const auto& [cls, state] : m_States) {
        states.push_back(state);
        currentRegistered = currentRegistered || state == current;
    }
    // A current state that is no longer registered (its Destroy failed when it was left) gets
    // its Destroy once more, as the next SetState would have given it.
    if (current && !currentRegistered) states.push_back(current);
    for (const auto& state : states) state->Destroy();
    for (auto& [cls, state] : m_States) Drop(std::move(state));
    Drop(std::move(m_Detached));
    m_States.clear();
    m_Detached.reset();
    m_CurDetached = false;
    m_Cur = nullptr;
    m_CurClass = Type();
}

}  // namespace Tarnwick::Core
