/*
 * Keeps the enable hooks of components in step with the hierarchy and takes objects down in a
 * fixed order. A changed active switch, parent or enabled flag ends in UpdateHookState, which
 * calls a hook only where the wanted state differs from m_HookEnabled, then goes on to the
 * children. Hooks can change the lists being walked, so those walks use copies.
 */
#include "tarnwick/platform/engine/GameObject.h"

#include <algorithm>

#include "tarnwick/platform/engine/Engine.h"

namespace Platform::Engine {

void Behaviour::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) return;
    m_Enabled = enabled;
    if (m_GameObject) m_GameObject->UpdateHookState();
}

bool Behaviour::IsActiveAndEnabled() const {
    return m_Enabled && !m_Destroyed && m_GameObject && m_GameObject->ActiveInHierarchy();
}

bool Behaviour::IsAlive() const { return !m_Destroyed && GameObject::IsAlive(m_GameObject); }

GameObject::GameObject(std::string name) : m_Name(std::move(name)) {}

GameObject* GameObject::Create(const std::string& name) {
    auto obj = std::make_shared<GameObject>(name);
    GameObject* raw = obj.get();
    Engine::Register(std::move(obj));
    return raw;
}

void GameObject::Attach(std::shared_ptr<Behaviour> c) {
    Behaviour* raw = c.get();
    raw->m_GameObject = this;
    Engine::BeforeComponentsChange();
    m_Components.push_back(std::move(c));
    Engine::Guard("OnWake", [raw] { raw->OnWake(); });
    if (m_Destroyed) return;
    // The wake may itself have gone through UpdateHookState, for instance by toggling SetActive;
    // m_HookEnabled then already stands and OnEnabled must not run twice.
    if (raw->IsActiveAndEnabled() && !raw->m_HookEnabled) {
        raw->m_HookEnabled = true;
        Engine::Guard("OnEnabled", [raw] { raw->OnEnabled(); });
    }
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_Parent)
        if (!o->m_ActiveSelf) return false;
    return !m_Destroyed;
}

void GameObject::SetActive(bool active) {
    if (m_ActiveSelf == active) return;
    m_ActiveSelf = active;
    UpdateHookState();
}

void GameObject::UpdateHookState() {
    // Hooks may change the hierarchy; hold the objects and components being visited.
    auto self = shared_from_this();
    bool active = ActiveInHierarchy();
    auto components = m_Components;
    for (auto& c : components) {
        bool want = active && c->m_Enabled && !c->m_Destroyed;
        if (want && !c->m_HookEnabled) {
            // Set before the hook runs, so that a nested UpdateHookState started by the hook sees
            // the new state and doesn't call it again.
            c->m_HookEnabled = true;
            Engine::Guard("OnEnabled", [&c] { c->OnEnabled(); });
        } else if (!want && c->m_HookEnabled) {
            c->m_HookEnabled = false;
            Engine::Guard("OnDisabled", [&c] { c->OnDisabled(); });
        }
    }
    auto children = m_Children;
    for (GameObject* child : children)
        if (Engine::IsLive(child)) child->UpdateHookState();
}

void GameObject::SetParent(GameObject* parent) {
    if (m_Parent == parent) return;
    // Walks up from the new parent. If A is the parent of B, A.SetParent(B) visits B, then finds A
    // and leaves everything unchanged; an object as its own parent stops at the first step.
    for (GameObject* p = parent; p; p = p->m_Parent)
        if (p == this) return;  // a cycle is refused
    if (m_Parent) {
        auto& sib = m_Parent->m_Children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    m_Parent = parent;
    if (parent) parent->m_Children.push_back(this);
    // The new ancestors may be inactive, or the old ones may have been, so a move alone can fire
    // hooks.
    UpdateHookState();
}

void GameObject::DontDestroyOnLoad() {
    GameObject* root = this;
    while (root->m_Parent) root = root->m_Parent;
    root->m_KeepOnLoad = true;
}

void GameObject::Destroy(GameObject* obj) {
    if (!obj || !Engine::IsLive(obj) || obj->m_DestroyRequested) return;
    obj->m_DestroyRequested = true;
    Engine::RequestDestroy(obj);
}

void GameObject::DestroyImmediate(GameObject* obj) {
    if (!obj || !Engine::IsLive(obj)) return;
    obj->DestroyNow();
}

bool GameObject::IsAlive(const GameObject* obj) { return obj && Engine::IsLive(obj); }

void GameObject::DestroyNow() {
    if (m_Destroyed) return;
    Engine::BeforeComponentsChange();
    // Holds the object until this function returns, even once the engine has let go of it.
    auto self = shared_from_this();
    // A copy, because each destroyed child erases itself from m_Children.
    auto children = m_Children;
    for (GameObject* child : children)
        if (Engine::IsLive(child)) child->DestroyNow();
    auto components = m_Components;
    // All OnDisabled calls come before the first OnDestroyed, so no component is torn down while a
    // sibling is still being disabled.
    for (auto& c : components) {
        if (c->m_HookEnabled) {
            c->m_HookEnabled = false;
            Engine::Guard("OnDisabled", [&c] { c->OnDisabled(); });
        }
    }
    for (auto& c : components) {
        Engine::Guard("OnDestroyed", [&c] { c->OnDestroyed(); });
        c->m_Destroyed = true;
    }
    m_Destroyed = true;
    if (m_Parent) {
        auto& sib = m_Parent->m_Children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        m_Parent = nullptr;
    }
    m_Components.clear();
    Engine::RequestDestroy(this);  // the engine drops its reference
}

GameObject::Handle::Handle(GameObject* obj) {
    if (obj && Engine::IsLive(obj)) m_Ref = obj->weak_from_this();
}

GameObject* GameObject::Handle::Get() const {
    auto p = m_Ref.lock();
    // Another holder can keep the memory alive after destruction, so a successful lock alone
    // doesn't prove that the object is live.
    return p && Engine::IsLive(p.get()) ? p.get() : nullptr;
}

}  // namespace Platform::Engine
