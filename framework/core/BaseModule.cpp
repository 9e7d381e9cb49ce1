// The module's phases and its system set.
#include "tarnwick/core/BaseModule.h"

#include <algorithm>

namespace Tarnwick::Core {

namespace {

// Casting to `const void*` gives the address of the whole object, so the match does not depend on
// which interface the pointer goes through. `object` must come from the same cast; one that is not
// in the list changes nothing.
void EraseFirst(std::vector<std::shared_ptr<ISystem>>& list, const void* object) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) {
        return dynamic_cast<const void*>(s.get()) == object;
    });
    if (it != list.end()) list.erase(it);
}

std::string FullNameOf(const ISystem& system) {
    return TypeOfObject(system).FullName();
}

// Refills `phase` with the given systems that take part in it, in order.
template <class S>
void Rebuild(internal::PhaseList<S>& phase, const std::vector<std::shared_ptr<ISystem>>& systems) {
    phase.Clear();
    for (const auto& s : systems) {
        // The cast shares ownership, so a phase list keeps its systems alive on its own.
        if (auto p = std::dynamic_pointer_cast<S>(s)) phase.Add(std::move(p));
    }
}

}  // namespace

void BaseModule::Init(const std::vector<std::shared_ptr<ISystem>>& systems) {
    const std::vector<std::shared_ptr<ISystem>> given = systems;  // the caller's list may change
    for (const auto& s : given) {
        if (!s) throw ArgumentNullError("system");
    }
    m_Systems.clear();
    m_Dict.clear();
    m_Systems = given;
    // The index is complete before the first Init runs, so a system's Init can already find each
    // of the others with GetSystem, later ones included.
    for (const auto& s : given) {
        auto [it, inserted] = m_Dict.try_emplace(TypeOfObject(*s), s);
        if (!inserted) throw Error("Duplicate system detect: " + FullNameOf(*s));
    }
    // The loops walk the local copy: a system that joins through AddSystem from an Init gets its
    // own Init there and is not visited here, and a change to m_Systems cannot invalidate the
    // iteration.
    for (const auto& s : given) {
        if (auto* init = dynamic_cast<IInitSystem*>(s.get())) init->Init();
    }
    for (const auto& s : given) {
        if (auto* after = dynamic_cast<IAfterInitSystem*>(s.get())) after->AfterInit();
    }
    Rebuild(m_UpdateSystems, given);
    Rebuild(m_FixedStepSystems, given);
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
        // With three systems, a removal during the step at position 2 leaves positions 1 and 0
        // valid, so the Destroy pass still finishes; the error then comes at position 2 of the
        // AfterDestroy pass.
        if (i >= m_Systems.size()) throw IndexOutOfRangeError();
        return m_Systems[i];  // a copy: the system may leave the module during its own call
    };
    // The test comes before the decrement, so the unsigned index never wraps in use: n = 2 gives
    // 1, 0 and n = 0 gives no step.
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
    // Taken before Destroy, so Init gets the set as it stood when Restart was called. An error
    // from Destroy passes on before Init is reached.
    const std::vector<std::shared_ptr<ISystem>> systems = m_Systems;
    Destroy();
    Init(systems);
}

void BaseModule::Update() {
    // Read once, ahead of the pass: a system that calls Pause from its Update does not cut this
    // pass short, only later calls.
    if (!m_IsRunning) return;
    m_UpdateSystems.Pass([](IUpdateSystem& s) { s.Update(); }, "Nested Update pass");
}

void BaseModule::FixedStep() {
    if (!m_IsRunning) return;
    m_FixedStepSystems.Pass([](ISteadyStepSystem& s) { s.FixedStep(); }, "Nested FixedStep pass");
}

void BaseModule::AddSystem(std::shared_ptr<ISystem> system) {
    if (!system) throw ArgumentNullError("system");
    // The insertion doubles as the duplicate test and comes first, so a refused system has touched
    // neither the list nor a phase.
    auto [it, inserted] = m_Dict.try_emplace(TypeOfObject(*system), system);
    if (!inserted) throw Error("Duplicate system detect: " + FullNameOf(*system));
    m_Systems.push_back(system);
    if (auto* init = dynamic_cast<IInitSystem*>(system.get())) init->Init();
    if (auto* after = dynamic_cast<IAfterInitSystem*>(system.get())) after->AfterInit();
    // The phase lists are joined last: a system whose Init or AfterInit raises an error is
    // registered but not stepped.
    if (auto u = std::dynamic_pointer_cast<IUpdateSystem>(system))
        m_UpdateSystems.Add(std::move(u));
    if (auto f = std::dynamic_pointer_cast<ISteadyStepSystem>(system))
        m_FixedStepSystems.Add(std::move(f));
}

void BaseModule::RemoveSystem(std::shared_ptr<ISystem> system) {
    if (!system) throw ArgumentNullError("system");
    auto found = m_Dict.find(TypeOfObject(*system));
    if (found == m_Dict.end()) throw Error("System not found: " + FullNameOf(*system));
    const void* object = dynamic_cast<const void*>(system.get());
    EraseFirst(m_Systems, object);
    // Unregistered before its Destroy runs, so GetSystem no longer finds the system from there.
    // The `system` parameter keeps the object alive to the end of this method.
    m_Dict.erase(found);
    if (auto* d = dynamic_cast<IDestroySystem*>(system.get())) d->Destroy();
    if (auto* d = dynamic_cast<IAfterDestroySystem*>(system.get())) d->AfterDestroy();
    m_UpdateSystems.EraseFirst(object);
    m_FixedStepSystems.EraseFirst(object);
}

std::shared_ptr<ISystem> BaseModule::GetSystem(const Type& type) const {
    auto it = m_Dict.find(type);
    return it == m_Dict.end() ? nullptr : it->second;
}

}  // namespace Tarnwick::Core
