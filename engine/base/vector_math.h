#pragma once
// The vector algebra scripts expect beside the small value types: lengths,
// products, interpolation, rays and axis-aligned bounds.
#include <cmath>

#include "engine/base/math.h"

namespace ardel::engine {

inline Vector2 operator*(float s, Vector2 a) { return a * s; }
inline Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
inline Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
inline Vector3 operator*(float s, Vector3 a) { return a * s; }
inline Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
inline Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vector4 operator*(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vector4 operator*(float s, Vector4 a) { return a * s; }
inline Vector4 operator/(Vector4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
inline Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Color operator+(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline Color operator-(const Color& a, const Color& b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
inline Color operator*(const Color& a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }
inline Color operator*(float s, const Color& a) { return a * s; }
inline Color operator/(const Color& a, float s) { return {a.r / s, a.g / s, a.b / s, a.a / s}; }

inline float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
template <class V>
float Magnitude(V v) {
    return std::sqrt(Dot(v, v));
}
// The unit vector, or zero for a vector too short to have a direction.
template <class V>
V Normalized(V v) {
    const float m = Magnitude(v);
    return m > 1e-5f ? v / m : V{};
}
template <class V>
float Distance(V a, V b) {
    return Magnitude(a - b);
}
// t clamped to 0..1; LerpUnclamped extrapolates.
template <class V>
V LerpUnclamped(V a, V b, float t) {
    return a + (b - a) * t;
}
template <class V>
V Lerp(V a, V b, float t) {
    return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}
// The angle between two directions in degrees, 0..180.
inline float Angle(Vector3 a, Vector3 b) {
    const float d = std::sqrt(Dot(a, a) * Dot(b, b));
    if (d < 1e-10f) return 0;
    return std::acos(std::clamp(Dot(a, b) / d, -1.0f, 1.0f)) * 57.29578f;
}

// Degrees about an axis (normalised here).
Quaternion AngleAxis(float degrees, Vector3 axis);
Quaternion Inverse(const Quaternion& q);
// The shortest-path spherical interpolation, t clamped to 0..1.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// The angle between two rotations in degrees.
float Angle(const Quaternion& a, const Quaternion& b);

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Ray() = default;
    Ray(Vector3 o, Vector3 d) : origin(o), direction(Normalized(d)) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Ray2D {
    Vector2 origin;
    Vector2 direction;  // unit length
    Ray2D() = default;
    Ray2D(Vector2 o, Vector2 d) : origin(o), direction(Normalized(d)) {}
    Vector2 GetPoint(float distance) const { return origin + direction * distance; }
};

// An axis-aligned box by centre and extents (half its size).
struct Bounds {
    Vector3 center, extents;
    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
    bool operator==(const Bounds&) const = default;
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi) {
        extents = (hi - lo) * 0.5f;
        center = lo + extents;
    }
    bool Contains(Vector3 p) const;
    // Grows to hold the point or the other box.
    void Encapsulate(Vector3 p);
    void Encapsulate(const Bounds& b);
    void Expand(float amount) { extents = extents + Vector3{amount, amount, amount} * 0.5f; }
    bool Intersects(const Bounds& b) const;
    // The distance along the ray to the box, when the ray hits it.
    bool IntersectRay(const Ray& ray, float* distance = nullptr) const;
    Vector3 ClosestPoint(Vector3 p) const;
};

}  // namespace ardel::engine
