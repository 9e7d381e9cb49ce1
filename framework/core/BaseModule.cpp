// The module's phases, its system set and the snapshot passes.
#include "core/BaseModule.h"

#include <algorithm>

namespace Tarnwick::Core {

namespace {

constexpr std::size_t kSnapshotCapacity = 32;

// Runs one pass over a snapshot of `list`; the snapshot is emptied and the pass flag cleared
// however the pass ends.
template <class S, class Step>
void RunPass(const std::vector<std::shared_ptr<S>>& list, std::vector<S*>& snapshot, bool& inPass,
             const char* nestedMessage, Step step,
             std::vector<std::shared_ptr<const void>>& retired, const bool& otherPass) {
    if (inPass) throw Error(nestedMessage);
    struct End {
        std::vector<S*>& snapshot;
        bool& inPass;
        std::vector<std::shared_ptr<const void>>& retired;
        const bool& otherPass;
        ~End() {
            snapshot.clear();
            inPass = false;
            if (!otherPass) retired.clear();
        }
    } end{snapshot, inPass, retired, otherPass};
    inPass = true;
    for (const auto& s : list) snapshot.push_back(s.get());
    for (S* s : snapshot) step(*s);
}

template <class S>
bool EraseFirst(std::vector<std::shared_ptr<S>>& list, const void* object) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) {
        return dynamic_cast<const void*>(s.get()) == object;
    });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

std::string FullNameOf(const ISystem& system) {
    return TypeOfObject(system).FullName();
}

}  // namespace

BaseModule::BaseModule() {
    m_TmpUpdatingSystems.reserve(kSnapshotCapacity);
    m_TmpFixedSteppingSystems.reserve(kSnapshotCapacity);
}

void BaseModule::Retire(std::shared_ptr<const void> system) {
    if (InPass() && system) m_Retired.push_back(std::move(system));
}

void BaseModule::Init(const std::vector<std::shared_ptr<ISystem>>& systems) {
    const std::vector<std::shared_ptr<ISystem>> given = systems;  // the caller's list may change
    for (const auto& s : given) {
        if (!s) throw ArgumentNullError("system");
    }
    for (auto& s : m_Systems) Retire(std::move(s));
    m_Systems.clear();
    m_Dict.clear();
    m_Systems = given;
    for (const auto& s : given) {
        auto [it, inserted] = m_Dict.try_emplace(TypeOfObject(*s), s);
        if (!inserted) throw Error("Duplicate system detect: " + FullNameOf(*s));
    }
    for (const auto& s : given) {
        if (auto* init = dynamic_cast<IInitSystem*>(s.get())) init->Init();
    }
    for (const auto& s : given) {
        if (auto* after = dynamic_cast<IAfterInitSystem*>(s.get())) after->AfterInit();
    }
    for (auto& s : m_UpdateSystems) Retire(std::move(s));
    m_UpdateSystems.clear();
    for (const auto& s : given) {
        if (auto u = std::dynamic_pointer_cast<IUpdateSystem>(s))
            m_UpdateSystems.push_back(std::move(u));
    }
    for (auto& s : m_FixedStepSystems) Retire(std::move(s));
    m_FixedStepSystems.clear();
    for (const auto& s : given) {
        if (auto f = std::dynamic_pointer_cast<ISteadyStepSystem>(s)) {
            m_FixedStepSystems.push_back(std::move(f));
        }
    }
}

void BaseModule::Start() {
    m_IsRunning = true;
}
void BaseModule::Resume() {
    m_IsRunning = true;
}
void BaseModule::Pause() {
    m_IsRunning = false;
}

void BaseModule::Destroy() {
    const std::size_t n = m_Systems.size();
    // Both passes index from the count taken at the start; a system removed meanwhile makes a
    // later position fall past the end.
    auto at = [&](std::size_t i) {
        if (i >= m_Systems.size()) throw IndexOutOfRangeError();
        return m_Systems[i];  // a copy: the system may leave the module during its own call
    };
    for (std::size_t i = n; i-- > 0;) {
        std::shared_ptr<ISystem> s = at(i);
        if (auto* d = dynamic_cast<IDestroySystem*>(s.get())) d->Destroy();
    }
    for (std::size_t i = n; i-- > 0;) {
        std::shared_ptr<ISystem> s = at(i);
        if (auto* d = dynamic_cast<IAfterDestroySystem*>(s.get())) d->AfterDestroy();
    }
}

void BaseModule::Restart() {
    const std::vector<std::shared_ptr<ISystem>> systems = m_Systems;
    Destroy();
    Init(systems);
}

void BaseModule::Update() {
    if (!m_IsRunning) return;
    RunPass(
        m_UpdateSystems, m_TmpUpdatingSystems, m_InUpdate, "Nested Update pass",
        [](IUpdateSystem& s) { s.Update(); }, m_Retired, m_InFixedStep);
}

void BaseModule::FixedStep() {
    if (!m_IsRunning) return;
    RunPass(
        m_FixedStepSystems, m_TmpFixedSteppingSystems, m_InFixedStep, "Nested FixedStep pass",
        [](ISteadyStepSystem& s) { s.FixedStep(); }, m_Retired, m_InUpdate);
}

void BaseModule::AddSystem(std::shared_ptr<ISystem> system) {
    if (!system) throw ArgumentNullError("system");
    auto [it, inserted] = m_Dict.try_emplace(TypeOfObject(*system), system);
    if (!inserted) throw Error("Duplicate system detect: " + FullNameOf(*system));
    m_Systems.push_back(system);
    if (auto* init = dynamic_cast<IInitSystem*>(system.get())) init->Init();
    if (auto* after = dynamic_cast<IAfterInitSystem*>(system.get())) after->AfterInit();
    if (auto u = std::dynamic_pointer_cast<IUpdateSystem>(system))
        m_UpdateSystems.push_back(std::move(u));
    if (auto f = std::dynamic_pointer_cast<ISteadyStepSystem>(system)) {
        m_FixedStepSystems.push_back(std::move(f));
    }
}

void BaseModule::RemoveSystem(std::shared_ptr<ISystem> system) {
    if (!system) throw ArgumentNullError("system");
    auto found = m_Dict.find(TypeOfObject(*system));
    if (found == m_Dict.end()) throw Error("System not found: " + FullNameOf(*system));
    const void* object = dynamic_cast<const void*>(system.get());
    Retire(system);
    EraseFirst(m_Systems, object);
    m_Dict.erase(found);
    if (auto* d = dynamic_cast<IDestroySystem*>(system.get())) d->Destroy();
    if (auto* d = dynamic_cast<IAfterDestroySystem*>(system.get())) d->AfterDestroy();
    EraseFirst(m_UpdateSystems, object);
    EraseFirst(m_FixedStepSystems, object);
}

std::shared_ptr<ISystem> BaseModule::GetSystem(const Type& type) const {
    auto it = m_Dict.find(type);
    return it == m_Dict.end() ? nullptr : it->second;
}

}  // namespace Tarnwick::Core
