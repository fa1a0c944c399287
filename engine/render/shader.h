#pragma once
// Shaders are pairs of C++ functions registered by name; a material picks
// one by its shader name.
//
// The vertex stage runs once per vertex of a draw, on world-space positions
// (after the object's own matrix), and may move or recolour them. The
// fragment stage runs once per draw and sets the constants of the
// rasterizer's fixed fragment operation (texel x vertex colour x tint):
// pixels are never a call each, which keeps the span loops tight.
//
// Built in:
// - "UI/Default": texture x vertex colour (the graphic's colour is already
//   in its vertices) x the material's "_Color" when it has one. Vertex
//   colours are interpolated across each triangle, so gradients show.
// - "Svga/Layer": as "UI/Default", and every vertex moves by the material's
//   "_Matrix32": world position scaled by 100, multiplied by the matrix,
//   scaled back (a missing matrix is the identity).
// An unknown name draws as "UI/Default", with one warning per name.
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/base/math.h"

namespace ardel::engine::render {

struct ShadedVertex {
    Vector3 position;  // world space
    Color32 color;
    Vector2 uv;
};

struct FragmentState {
    Color32 tint{255, 255, 255, 255};
};

struct Shader {
    // `material` is null for a graphic without one.
    std::function<void(const Material* material, std::span<ShadedVertex> vertices)> vertex;
    std::function<FragmentState(const Material* material)> fragment;
};

class ShaderRegistry {
public:
    // A registry holding the built-in shaders.
    ShaderRegistry();
    // The one the frame renderer uses unless given another.
    static ShaderRegistry& Default();

    // Adds or replaces a shader; either stage may be empty (no change to
    // the vertices, a white tint).
    void Register(std::string name, Shader shader);
    bool Has(std::string_view name) const { return m_shaders.find(name) != m_shaders.end(); }
    // The shader of that name, or "UI/Default" (warning once for the name).
    const Shader& Find(std::string_view name);

private:
    std::map<std::string, Shader, std::less<>> m_shaders;
    std::set<std::string, std::less<>> m_warned;
};

inline constexpr std::string_view kDefaultShader = "UI/Default";
inline constexpr std::string_view kLayerShader = "Svga/Layer";

}  // namespace ardel::engine::render
