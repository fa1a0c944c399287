#pragma once
// Easing: maps a tween's linear progress (0..1) to the eased one. The
// standard set (sine, quad, cubic, quart, quint, expo, circ, elastic, back,
// bounce; in, out and in-out each) plus linear; curves of scripts or of
// EaseFactory come in as an EaseFunction.
#include <functional>

namespace ardel::engine::tween {

enum class Ease {
    Unset = 0,  // take the runner's default
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    Custom,  // set by SetEase(EaseFunction)
};
inline constexpr Ease kLastStandardEase = Ease::InOutBounce;

// (time into the loop, loop duration) in, eased progress out (it may leave
// 0..1, as back and elastic do).
using EaseFunction = std::function<float(float time, float duration)>;

inline constexpr float kDefaultOvershoot = 1.70158f;

// overshootOrAmplitude: how far back eases overshoot, or the elastic
// amplitude; period: the elastic period (0 picks 0.3, or 0.45 for in-out).
float Evaluate(Ease ease, float t, float overshootOrAmplitude = kDefaultOvershoot, float period = 0.0f);

const char* EaseName(Ease ease);

struct EaseFactory {
    // Holds each value of `ease` for 1/framesPerSecond seconds: a stop-motion look.
    static EaseFunction StopMotion(int framesPerSecond, Ease ease = Ease::Linear);
};

}  // namespace ardel::engine::tween
