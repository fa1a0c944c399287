#pragma once
// Small value types shared by the engine: colours, vectors, rectangles, 4x4 matrices.
#include <array>

namespace ardel::engine {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};
struct Vector2 {
    float x = 0, y = 0;
    bool operator==(const Vector2&) const = default;
};
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vector4&) const = default;
};
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};
// Row-major: m[row * 4 + column].
struct Matrix4x4 {
    std::array<float, 16> m{};
    static Matrix4x4 identity() {
        Matrix4x4 out;
        out.m[0] = out.m[5] = out.m[10] = out.m[15] = 1.0f;
        return out;
    }
    float operator()(int row, int column) const { return m[static_cast<std::size_t>(row * 4 + column)]; }
    bool operator==(const Matrix4x4&) const = default;
};

}  // namespace ardel::engine
