/*
 * Tracks the enabled event systems in enabling order, the last being current, and lets only that
 * one run the frame. A frame gathers the input modules beside the system, updates them, settles
 * which one is active and has it process. The active module is held weakly between frames, so this
 * class never keeps a removed module alive. Selection changes run apart from the frame steps,
 * under a guard that rejects nested changes.
 */
#include "tarnwick/platform/input/EventSystem.h"

#include <algorithm>

#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/input/BaseInputModule.h"
#include "tarnwick/platform/input/EventDelivery.h"

namespace Platform::Input {
namespace {

// Never freed, so a system disabled during static destruction still finds the list.
std::vector<EventSystem*>& EnabledSystems() {
    static auto* systems = new std::vector<EventSystem*>();
    return *systems;
}

// Clears a flag however the scope is left (a handler may throw).
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

}  // namespace

EventSystem* EventSystem::current() {
    return EnabledSystems().empty() ? nullptr : EnabledSystems().back();
}

void EventSystem::OnEnabled() {
    EnabledSystems().push_back(this);
}

void EventSystem::OnDisabled() {
    // With A then B enabled, disabling B makes A current again.
    std::erase(EnabledSystems(), this);
    if (auto module = m_CurrentInputModule.lock()) {
        m_CurrentInputModule.reset();
        if (module->IsAlive()) module->DeactivateModule();
    }
}

void EventSystem::OnFrame() {
    Update();
}

BaseInputModule* EventSystem::currentInputModule() const {
    return m_CurrentInputModule.lock().get();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    auto module = m_CurrentInputModule.lock();
    return module && module->IsPointerOverGameObject(pointerId);
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData& eventData) {
    if (m_SelectionGuard) {
        Platform::Engine::Log::Error("Selection change ignored: a selection change is running");
        return;
    }
    if (selected == m_CurrentSelected.get()) return;
    FlagScope guard(m_SelectionGuard);
    EventDelivery::Execute(m_CurrentSelected.get(), eventData, &IDeselectHandler::OnDeselect);
    // Assigned between the two deliveries: deselect handlers still read the old object as
    // selected, select handlers already read the new one.
    m_CurrentSelected = selected;
    EventDelivery::Execute(m_CurrentSelected.get(), eventData, &ISelectHandler::OnSelect);
}

void EventSystem::SetSelectedGameObject(GameObject* selected) {
    BaseEventData data;
    SetSelectedGameObject(selected, data);
}

void EventSystem::ChangeEventModule(const std::shared_ptr<BaseInputModule>& module) {
    auto old = m_CurrentInputModule.lock();
    if (old == module) return;
    m_CurrentInputModule.reset();
    if (old && old->IsAlive()) old->DeactivateModule();
    m_CurrentInputModule = module;
    if (module) module->ActivateModule();
}

void EventSystem::Update() {
    if (current() != this) return;
    m_Modules.clear();
    for (auto& c : gameObject()->Components())
        if (auto m = std::dynamic_pointer_cast<BaseInputModule>(c); m && m->IsActiveAndEnabled())
            m_Modules.push_back(std::move(m));

    // Tested again because an earlier module's update may have disabled a later one.
    for (auto& m : m_Modules)
        if (m->IsActiveAndEnabled()) m->UpdateModule();

    auto active = m_CurrentInputModule.lock();
    if (active && !active->IsActiveAndEnabled()) {
        ChangeEventModule(nullptr);
        active = nullptr;
    }
    // Component order is priority: with modules A, B and B active, A takes over as soon as it
    // wants to.
    for (auto& m : m_Modules) {
        if (m->IsActiveAndEnabled() && m->IsModuleSupported() && m->ShouldActivateModule()) {
            if (m != active) {
                ChangeEventModule(m);
                active = m;
            }
            break;
        }
    }
    // Activation can run code that disables this system, which clears the current module; the last
    // comparison then skips processing.
    if (active && active->IsActiveAndEnabled() && active == m_CurrentInputModule.lock())
        active->Process();
    m_Modules.clear();
}

}  // namespace Platform::Input
