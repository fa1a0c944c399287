#pragma once
// Small value types shared by the engine: colours, vectors, rectangles,
// rotations and 4x4 matrices, with the few operations the scene needs.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ardel::engine {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};
// 8-bit RGBA, as vertices carry it.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color32&) const = default;
};
inline Color32 ToColor32(const Color& c) {
    auto ch = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}
inline Color ToColor(const Color32& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}
inline Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

struct Vector2 {
    float x = 0, y = 0;
    bool operator==(const Vector2&) const = default;
};
inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
// Component-wise.
inline Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};
inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vector4&) const = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included, so points on a shared border hit both neighbours.
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// Unit quaternion (x, y, z, w).
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quaternion&) const = default;
    static Quaternion identity() { return {}; }
};
Quaternion operator*(const Quaternion& a, const Quaternion& b);
// Degrees; applied z first, then x, then y.
Quaternion QuaternionFromEuler(Vector3 degrees);
// Degrees in 0..360, the inverse of QuaternionFromEuler.
Vector3 EulerFromQuaternion(const Quaternion& q);
Vector3 Rotate(const Quaternion& q, Vector3 v);

// Row-major: m[row * 4 + column]; points are columns (p' = M p).
struct Matrix4x4 {
    std::array<float, 16> m{};
    static Matrix4x4 identity() {
        Matrix4x4 out;
        out.m[0] = out.m[5] = out.m[10] = out.m[15] = 1.0f;
        return out;
    }
    float operator()(int row, int column) const { return m[static_cast<std::size_t>(row * 4 + column)]; }
    float& at(int row, int column) { return m[static_cast<std::size_t>(row * 4 + column)]; }
    bool operator==(const Matrix4x4&) const = default;

    // Translation * rotation * scale.
    static Matrix4x4 TRS(Vector3 translation, const Quaternion& rotation, Vector3 scale);
    Vector3 MultiplyPoint(Vector3 p) const {
        return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
    }
    Vector3 MultiplyVector(Vector3 v) const {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                m[8] * v.x + m[9] * v.y + m[10] * v.z};
    }
    // Inverse of an affine matrix (last row 0 0 0 1); a singular one (a zero
    // scale) gives all zeros, so points map nowhere instead of to NaN.
    Matrix4x4 InverseAffine() const;
};
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);

}  // namespace ardel::engine
