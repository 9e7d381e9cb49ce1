// A 2D vector of floats: screen positions, pointer deltas, scroll and move vectors.
#pragma once

namespace Platform::Input {

struct Vector2 {
    float x = 0, y = 0;

    friend bool operator==(const Vector2&, const Vector2&) = default;
    friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    Vector2& operator+=(Vector2 b) {
        x += b.x;
        y += b.y;
        return *this;
    }

    float sqrMagnitude() const { return x * x + y * y; }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vector2 Zero() { return {0, 0}; }
};

}  // namespace Platform::Input
