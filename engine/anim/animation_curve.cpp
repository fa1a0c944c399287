/*
 * Stores keyframes sorted by time and evaluates the curve between them. Both ways of adding keys
 * keep that order, because AddKey and Evaluate find their place by binary search. Evaluate first
 * brings the time into the key range with the wrap modes, then picks the two keys around it and
 * blends their values and slopes.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ardel::engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    for (const auto& k : keys) {
        if (!std::isfinite(k.time) || !std::isfinite(k.value)) throw std::invalid_argument("a key's time and value must be finite");
    }
    // Unlike AddKey, this accepts keys at equal times. The stable sort keeps their given order, so
    // the last of them supplies the value at that time.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    m_keys = std::move(keys);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) { return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}}); }

int AnimationCurve::AddKey(Keyframe key) {
    if (!std::isfinite(key.time) || !std::isfinite(key.value)) return -1;
    auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (at != m_keys.end() && at->time == key.time) return -1;
    const auto index = at - m_keys.begin();
    m_keys.insert(at, key);
    return static_cast<int>(index);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_keys.size()) {
        throw std::out_of_range("no key " + std::to_string(index) + " (the curve has " + std::to_string(m_keys.size()) + ")");
    }
    m_keys.erase(m_keys.begin() + index);
}

namespace {
// `t` brought into [start, end] by a wrap mode.
float Wrap(float t, float start, float end, WrapMode mode) {
    // With keys from 0 to 2, Loop takes -0.5 to 1.5, since fmod keeps the sign and one period is
    // added back. PingPong has a period of 4, so 3 folds back to 1.
    const float length = end - start;
    if (length <= 0 || mode == WrapMode::Clamp) return std::clamp(t, start, end);
    float u = std::fmod(t - start, mode == WrapMode::PingPong ? 2 * length : length);
    if (u < 0) u += mode == WrapMode::PingPong ? 2 * length : length;
    if (mode == WrapMode::PingPong && u > length) u = 2 * length - u;
    return start + u;
}
}  // namespace

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty() || std::isnan(time)) return 0;
    if (m_keys.size() == 1) return m_keys.front().value;
    const float start = m_keys.front().time, end = m_keys.back().time;
    if (time < start) time = Wrap(time, start, end, preWrapMode);
    if (time > end) time = Wrap(time, start, end, postWrapMode);
    // Finds the first key strictly later than the time, so a time exactly on a key starts the
    // segment leaving that key.
    auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    if (next == m_keys.begin()) return m_keys.front().value;
    if (next == m_keys.end()) return m_keys.back().value;
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    // Tested before the blend because an infinite slope times a zero weight would give NaN.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    const float s = (time - a.time) / dt;
    // Hermite weights: at s = 0 only a.value counts and at s = 1 only b.value. Slopes are per unit
    // of time, hence the factor dt.
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace ardel::engine
