// Scene objects: named, with components, a parent, an active switch, local placement and a
// switch that keeps them across single-mode scene loads. The engine owns every live object;
// code holds a GameObject* while it knows the object lives, or a Handle to test that.
//
// Destroy() is deferred: the object is marked and destroyed at the end of the current frame
// step, or at the end of the next one when no step is running. Destruction runs OnDisabled for enabled
// components, then OnDestroyed for every component, children first, then drops the object.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/engine/Vector3.h"

namespace Platform::Engine {

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    // Creates an active object in the active scene.
    static GameObject* Create(const std::string& name);

    const std::string& Name() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    // Adds a component of class T; its OnWake runs before this returns, then its OnEnabled
    // when the object is active. Returns null when the object was destroyed
    // at once during the wake.
    template <class T>
        requires std::is_base_of_v<Behaviour, T>
    T* AddComponent() {
        auto c = std::make_shared<T>();
        Attach(c);
        return c->IsAlive() ? c.get() : nullptr;
    }

    // As above, with `setup` run on the new component before its wake: the moment a scene
    // sets a component's references.
    template <class T, class Setup>
        requires std::is_base_of_v<Behaviour, T> && std::is_invocable_v<Setup, T&>
    T* AddComponent(Setup&& setup) {
        auto c = std::make_shared<T>();
        setup(*c);
        Attach(c);
        return c->IsAlive() ? c.get() : nullptr;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    // Activation: a deactivated object and all its children are inactive in the hierarchy.
    void SetActive(bool active);
    bool ActiveSelf() const { return m_ActiveSelf; }
    bool ActiveInHierarchy() const;

    void SetParent(GameObject* parent);
    GameObject* Parent() const { return m_Parent; }
    const std::vector<GameObject*>& Children() const { return m_Children; }

    Vector3 LocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(Vector3 v) { m_LocalPosition = v; }
    Quaternion LocalRotation() const { return m_LocalRotation; }
    void SetLocalRotation(Quaternion q) { m_LocalRotation = q; }
    Vector3 LocalScale() const { return m_LocalScale; }
    void SetLocalScale(Vector3 v) { m_LocalScale = v; }

    // Keeps this (root) object alive when another scene is loaded in single mode.
    void DontDestroyOnLoad();
    bool IsKeptAcrossLoads() const { return m_KeepOnLoad; }

    // Asks for destruction (deferred, see above). Calling it again does nothing.
    static void Destroy(GameObject* obj);
    // Destroys now, running the hooks inside this call.
    static void DestroyImmediate(GameObject* obj);
    // True while the object exists: created and not yet destroyed.
    static bool IsAlive(const GameObject* obj);
    bool IsDestroyRequested() const { return m_DestroyRequested; }

    // A weak reference that can be tested.
    class Handle {
    public:
        Handle() = default;
        explicit Handle(GameObject* obj);
        GameObject* Get() const;
        explicit operator bool() const { return Get() != nullptr; }

    private:
        std::weak_ptr<GameObject> m_Ref;
    };

    // For the engine: all components in the order they were added.
    const std::vector<std::shared_ptr<Behaviour>>& Components() const { return m_Components; }
    int SceneId() const { return m_SceneId; }

    explicit GameObject(std::string name);  // use Create

private:
    friend class Engine;
    friend class Behaviour;
    void Attach(std::shared_ptr<Behaviour> c);
    void UpdateHookState();  // runs OnEnabled/OnDisabled where the active state changed
    void DestroyNow();

    std::string m_Name;
    std::vector<std::shared_ptr<Behaviour>> m_Components;
    GameObject* m_Parent = nullptr;
    std::vector<GameObject*> m_Children;
    bool m_ActiveSelf = true;
    bool m_KeepOnLoad = false;
    bool m_DestroyRequested = false;
    bool m_Destroyed = false;
    int m_SceneId = 0;
    Vector3 m_LocalPosition{};
    Quaternion m_LocalRotation{};
    Vector3 m_LocalScale = Vector3::One();
};

}  // namespace Platform::Engine
