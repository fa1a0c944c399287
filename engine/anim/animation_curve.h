#pragma once
// A curve of keyframes evaluated by cubic Hermite segments, the shape easing
// and animation tools hand around: each key has a time, a value and the
// slopes going in and out. An infinite slope holds the earlier key's value to
// the next key (a step).
#include <vector>

namespace ardel::engine {

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

enum class WrapMode { Clamp = 0, Loop = 1, PingPong = 2 };

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line and an ease in and out (flat ends) between two keys;
    // a constant between two times.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float v);

    // The value at `time`; before the first key and after the last the wrap
    // modes apply. An empty curve is 0.
    float Evaluate(float time) const;
    // Inserts in time order; a key at an existing time is refused (-1).
    // Returns the key's index.
    int AddKey(Keyframe key);
    void RemoveKey(int index);
    const std::vector<Keyframe>& keys() const { return m_keys; }
    void SetKeys(std::vector<Keyframe> keys);

    WrapMode preWrapMode = WrapMode::Clamp, postWrapMode = WrapMode::Clamp;

private:
    std::vector<Keyframe> m_keys;  // by time
};

}  // namespace ardel::engine
