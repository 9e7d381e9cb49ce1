// BaseModule: the standard module. It keeps its systems in the order they joined, an index
// by exact class (one system per class) and one list per stepped phase, and runs the phases:
//
//   Init(systems)   replaces the systems; Init of each in order, then AfterInit of each.
//   AddSystem       Init and AfterInit of the new system at once, running or not.
//   RemoveSystem    Destroy and AfterDestroy of the removed system at once.
//   Destroy         Destroy of every system from last to first, then AfterDestroy likewise;
//                   the systems stay registered and IsRunning is unchanged.
//   Restart         Destroy, then Init with the same systems in the same order.
//   Update          while running: Update of every update system, in list order.
//   FixedStep       while running: FixedStep of every fixed-step system, in list order.
//
// Delivery during a pass: Update and FixedStep run over their list as it was when the pass
// started, so a system added during the pass is first stepped in the next pass and a system
// removed during the pass is still stepped in this one when it comes later (it is kept alive
// until the pass ends). A pass copies its list into a reused snapshot (room for 32 systems)
// only when the list changes during the pass: a steady pass allocates nothing.
//
// Misuse raises errors: a pass started from inside a step of the same phase of the same
// module is an Error ("Nested Update pass", "Nested FixedStep pass"); changing the systems
// during Destroy makes a later position fall past the end, an IndexOutOfRangeError. An error
// from a system's own operation passes to the caller; the steps already taken stay done.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "tarnwick/core/IModule.h"
#include "tarnwick/core/internal/PhaseList.h"

namespace Tarnwick::Core {

class BaseModule : public IModule {
public:
    BaseModule() = default;

    using IModule::AddSystem;
    using IModule::GetSystem;
    using IModule::RemoveSystem;

    bool IsRunning() const final { return m_IsRunning; }

    // Error "Duplicate system detect: {0}" when two given systems share an exact class: the
    // module then lists all given systems, indexes those before the duplicate, has run no
    // Init and keeps its previous phase lists. A null entry is an ArgumentNullError, raised
    // before anything changes. IsRunning is not touched.
    void Init(const std::vector<std::shared_ptr<ISystem>>& systems) override;
    void Start() override;
    void Pause() override;
    void Destroy() override;
    void Restart() override;
    void Resume() override;
    void Update() override;
    void FixedStep() override;

    // Error "Duplicate system detect: {0}" (the exact class's full name) when a system of the
    // same class is registered; ArgumentNullError for null. Nothing changes then.
    void AddSystem(std::shared_ptr<ISystem> system) final;
    // Error "System not found: {0}" when no system of the given system's exact class is
    // registered; ArgumentNullError for null.
    void RemoveSystem(std::shared_ptr<ISystem> system) final;
    std::shared_ptr<ISystem> GetSystem(const Type& type) const final;

protected:
    void SetIsRunning(bool running) { m_IsRunning = running; }

private:
    std::vector<std::shared_ptr<ISystem>> m_Systems;
    // The stepped phases' systems in list order, each with its reused pass snapshot.
    internal::PhaseList<IUpdateSystem> m_UpdateSystems;
    internal::PhaseList<ISteadyStepSystem> m_FixedStepSystems;
    std::unordered_map<Type, std::shared_ptr<ISystem>> m_Dict;
    bool m_IsRunning = false;
};

}  // namespace Tarnwick::Core
