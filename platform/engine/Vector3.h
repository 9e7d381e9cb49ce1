// Small value types for local placement: position, rotation and scale.
#pragma once

namespace Platform::Engine {

struct Vector3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3&, const Vector3&) = default;
    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    friend bool operator==(const Quaternion&, const Quaternion&) = default;
    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
};

}  // namespace Platform::Engine
