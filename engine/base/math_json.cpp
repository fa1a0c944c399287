/*
 * Converts the small math values to and from JSON. Each reader copies the current components into
 * a float array, lets Read overwrite the ones the JSON supplies, and assigns the result back at
 * the end. An object may therefore name just some keys and leave the other components alone, and a
 * throw part way through leaves the target unchanged. Colour differs in two ways: it also takes a
 * hex string, and its alpha doesn't start from the old value.
 */
#include "engine/base/math_json.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace ardel::engine {

namespace {

// The range is checked on the double, before narrowing, because a double beyond float's range has
// no defined float value. The limit sits a little below the largest float, about 3.4e38.
float Number(const nlohmann::json& j) {
    if (!j.is_number()) throw std::invalid_argument("a number is expected, got " + j.dump());
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) {
        throw std::out_of_range("the number " + j.dump() + " is out of this field's range");
    }
    return static_cast<float>(d);
}

// n numbers from an array of n (or, with optional tail, fewer) or an object with these keys.
template <std::size_t N>
void Read(const nlohmann::json& j, const char* const (&keys)[N], float* out, std::size_t required) {
    // An array may stop early once it has the required count. The entries of out past its end keep
    // what the caller put there.
    if (j.is_array()) {
        if (j.size() < required || j.size() > N) {
            throw std::invalid_argument("expected " + std::to_string(required) +
                                        (required == N ? "" : " to " + std::to_string(N)) + " numbers, got " + j.dump());
        }
        for (std::size_t i = 0; i < j.size(); ++i) out[i] = Number(j[i]);
        return;
    }
    // The required count applies to arrays alone. With an object each key is optional, so {}
    // changes nothing, but an unknown key throws, which stops a misspelt name from being silently
    // ignored.
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            bool known = false;
            for (std::size_t i = 0; i < N; ++i) {
                if (key == keys[i]) {
                    out[i] = Number(value);
                    known = true;
                }
            }
            if (!known) throw std::invalid_argument("unknown key '" + key + "' in " + j.dump());
        }
        return;
    }
    throw std::invalid_argument("an array or object is expected, got " + j.dump());
}

}  // namespace

void from_json(const nlohmann::json& j, Vector2& v) {
    static const char* const keys[] = {"x", "y"};
    float f[2] = {v.x, v.y};
    Read(j, keys, f, 2);
    v = {f[0], f[1]};
}

void from_json(const nlohmann::json& j, Vector3& v) {
    static const char* const keys[] = {"x", "y", "z"};
    float f[3] = {v.x, v.y, v.z};
    // [x, y] leaves z as it was.
    Read(j, keys, f, 2);
    v = {f[0], f[1], f[2]};
}

void from_json(const nlohmann::json& j, Vector4& v) {
    static const char* const keys[] = {"x", "y", "z", "w"};
    float f[4] = {v.x, v.y, v.z, v.w};
    Read(j, keys, f, 4);
    v = {f[0], f[1], f[2], f[3]};
}

void from_json(const nlohmann::json& j, Color& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        const bool shape = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                           s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!shape) throw std::invalid_argument("a colour is \"#rrggbb\" or \"#rrggbbaa\", got " + j.dump());
        // The shape test above has already ensured hex digits, so strtol can't fail here.
        // "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1 because there are
        // only seven characters.
        auto channel = [&](std::size_t at) { return std::strtol(s.substr(at, 2).c_str(), nullptr, 16) / 255.0f; };
        c = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
        return;
    }
    static const char* const keys[] = {"r", "g", "b", "a"};
    // Alpha starts at 1 rather than c.a, so [r, g, b] or an object without "a" gives an opaque
    // colour whatever c held before.
    float f[4] = {c.r, c.g, c.b, 1.0f};
    Read(j, keys, f, 3);
    c = {f[0], f[1], f[2], f[3]};
}

void from_json(const nlohmann::json& j, Rect& r) {
    static const char* const keys[] = {"x", "y", "width", "height"};
    float f[4] = {r.x, r.y, r.width, r.height};
    Read(j, keys, f, 4);
    r = {f[0], f[1], f[2], f[3]};
}

void to_json(nlohmann::json& j, const Vector2& v) { j = nlohmann::json::array({v.x, v.y}); }
void to_json(nlohmann::json& j, const Vector3& v) { j = nlohmann::json::array({v.x, v.y, v.z}); }
void to_json(nlohmann::json& j, const Vector4& v) { j = nlohmann::json::array({v.x, v.y, v.z, v.w}); }
// Alpha is written even when it is 1, so the array states the whole colour.
void to_json(nlohmann::json& j, const Color& c) { j = nlohmann::json::array({c.r, c.g, c.b, c.a}); }
void to_json(nlohmann::json& j, const Rect& r) { j = nlohmann::json::array({r.x, r.y, r.width, r.height}); }

}  // namespace ardel::engine
