// IComponent: the marker of component classes. Any class that implements it can be added to
// an entity.
#pragma once

namespace Tarnwick::Core {

class IComponent {
public:
    virtual ~IComponent() = default;
};

}  // namespace Tarnwick::Core
