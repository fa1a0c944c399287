#pragma once
// JSON forms of the small values, for serialized fields of scenes and
// templates: vectors as [x, y(, z(, w))] or {"x": .., "y": ..}, colours as
// [r, g, b(, a)] (0..1), {"r": ..}, or "#rrggbb" / "#rrggbbaa", rects as
// [x, y, width, height] or {"x", "y", "width", "height"}.
#include <nlohmann/json.hpp>

#include "engine/base/math.h"

namespace ardel::engine {

void from_json(const nlohmann::json& j, Vector2& v);
void from_json(const nlohmann::json& j, Vector3& v);
void from_json(const nlohmann::json& j, Vector4& v);
void from_json(const nlohmann::json& j, Color& c);
void from_json(const nlohmann::json& j, Rect& r);
void to_json(nlohmann::json& j, const Vector2& v);
void to_json(nlohmann::json& j, const Vector3& v);
void to_json(nlohmann::json& j, const Vector4& v);
void to_json(nlohmann::json& j, const Color& c);
void to_json(nlohmann::json& j, const Rect& r);

}  // namespace ardel::engine
