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
        if (fsm->m_States.contains(cls)) {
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

void BaseFsm::Register(const Type& cls, const std::shared_ptr<IFsmState>& state) {
    m_States.emplace(cls, state);
    state->Create(this);
    state->Init();
}

void BaseFsm::AddState(std::shared_ptr<IFsmState> state) {
    if (!state) throw ArgumentNullError("state");
    Type cls = ClassOf(*state);
    if (m_States.contains(cls)) throw Error("Duplicate add state: " + cls.FullName());
    Register(cls, state);
}

void BaseFsm::RequireStateClass(const Type& type) const {
    if (m_KnownStateClasses.contains(type)) return;
    if (!type.Is<IFsmState>()) throw ArgumentError();
    m_KnownStateClasses.insert(type);
}

bool BaseFsm::IsState(const Type& type) const {
    RequireStateClass(type);
    return m_CurState && ClassOf(*m_CurState) == type;
}

void BaseFsm::SetState(const Type& type) {
    RequireStateClass(type);
    if (m_IsBlockedChangeStage) throw Error("Blocked change state: " + type.FullName());

    // Held for the whole change: the state being left may be asking for it from its Enter.
    std::shared_ptr<IFsmState> leaving = m_CurState;
    if (leaving) {
        Type leavingClass = ClassOf(*leaving);
        if (leavingClass == type) throw Error("Duplicate set state: " + type.FullName());
        leaving->Leave();
        if (!IsKeepStateWhenLeave()) {
            // Only this very object: after an earlier failed Destroy it is no longer
            // registered, and another object of its class may be.
            auto it = m_States.find(leavingClass);
            if (it != m_States.end() && it->second == leaving) m_States.erase(it);
            leaving->Destroy();
        }
    }

    std::shared_ptr<IFsmState> target;
    if (auto it = m_States.find(type); it != m_States.end()) {
        target = it->second;
    } else {
        target = type.CreateInstance<IFsmState>();
        if (!target) {
            throw Error("Cannot create an instance of " + type.FullName() +
                        ": the class is abstract or has no parameterless constructor");
        }
        m_States.emplace(type, target);
        LockScope lock(m_IsBlockedChangeStage);
        target->Create(this);
        target->Init();
    }

    m_CurState = target;
    // `target` keeps the state alive through its Enter, even when the Enter moves on.
    target->Enter();
}

void BaseFsm::RemoveState(const Type& type) {
    auto it = m_States.find(type);
    if (it == m_States.end()) return;
    if (it->second == m_CurState) {
        throw Error("Error remove state when in using: " + type.FullName());
    }
    std::shared_ptr<IFsmState> removed = std::move(it->second);
    m_States.erase(it);
    removed->Destroy();
}

void BaseFsm::Update() {
    // Held: the state may change the machine from its Update.
    if (std::shared_ptr<IFsmState> current = m_CurState) current->Update();
}

void BaseFsm::Destroy() {
    std::shared_ptr<IFsmState> current = m_CurState;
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
    m_States.clear();
    m_CurState.reset();
}

}  // namespace Tarnwick::Core
