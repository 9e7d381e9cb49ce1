// Behaviour: the base of every component attached to a scene object. The engine calls its
// hooks at fixed moments, in this order for one component:
//   OnWake        when the component is added (before AddComponent returns), once;
//   OnEnabled     when it becomes active and enabled (right after wake if the object is active);
//   OnFirstFrame  at the first frame step in which it is active and enabled, before its OnFrame;
//   OnFrame       once per frame step while active and enabled;
//   OnDisabled    when it stops being active and enabled (also before destruction);
//   OnDestroyed   when its scene object is destroyed, once.
// An error escaping a hook is written to the log as an unhandled error; the engine goes on.
#pragma once

#include <memory>
#include <string>

namespace Platform::Engine {

class GameObject;

class Behaviour : public std::enable_shared_from_this<Behaviour> {
public:
    Behaviour() = default;
    virtual ~Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    // The scene object that owns this component; null only before it is attached.
    GameObject* gameObject() const { return m_GameObject; }

    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    // Active in the hierarchy and enabled.
    bool IsActiveAndEnabled() const;
    // The scene object has not been destroyed.
    bool IsAlive() const;

protected:
    virtual void OnWake() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnDestroyed() {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* m_GameObject = nullptr;
    bool m_Enabled = true;
    bool m_HookEnabled = false;  // OnEnabled ran and OnDisabled has not
    bool m_Started = false;
    bool m_Destroyed = false;
};

}  // namespace Platform::Engine
