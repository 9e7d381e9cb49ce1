// IModule: an ordered set of systems, at most one per exact class, run phase by phase. See
// BaseModule for the implementation and the order each operation guarantees.
#pragma once

#include <concepts>
#include <memory>
#include <vector>

#include "tarnwick/core/Errors.h"
#include "tarnwick/core/ISystem.h"
#include "tarnwick/core/Type.h"

namespace Tarnwick::Core {

class IModule {
public:
    virtual ~IModule() = default;

    virtual bool IsRunning() const = 0;
    // Replaces the systems with `systems` and runs their init phase.
    virtual void Init(const std::vector<std::shared_ptr<ISystem>>& systems) = 0;

    // Makes a new T and adds it. Error "Duplicate add system: {0}" (T's full name) when a
    // system of exactly class T is there already.
    template <class T>
    requires std::derived_from<T, ISystem> && std::default_initializable<T>
    void AddSystem() {
        if (GetSystem(Type::Of<T>()))
            throw Error("Duplicate add system: " + Type::Of<T>().FullName());
        AddSystem(std::make_shared<T>());
    }
    virtual void AddSystem(std::shared_ptr<ISystem> system) = 0;

    // Removes the system of exactly class T. Error "Try to remove no register system: {0}"
    // (T's full name) when there is none.
    template <class T>
    requires std::derived_from<T, ISystem>
    void RemoveSystem() {
        std::shared_ptr<ISystem> found = GetSystem(Type::Of<T>());
        if (!found) throw Error("Try to remove no register system: " + Type::Of<T>().FullName());
        RemoveSystem(std::move(found));
    }
    virtual void RemoveSystem(std::shared_ptr<ISystem> system) = 0;

    // The system whose exact class is T, or null. Systems of derived classes, or of classes
    // that merely implement T, are not found.
    template <class T>
    requires std::derived_from<T, ISystem> std::shared_ptr<T> GetSystem()
    const { return std::dynamic_pointer_cast<T>(GetSystem(Type::Of<T>())); }
    // The system whose exact class is `type`, or null.
    virtual std::shared_ptr<ISystem> GetSystem(const Type& type) const = 0;

    virtual void Start() = 0;
    virtual void Restart() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Destroy() = 0;
    virtual void Update() = 0;
    virtual void FixedStep() = 0;
};

}  // namespace Tarnwick::Core
