#pragma once
// Tweens: values driven from a start to an end over time by the frame clock.
//
// A Tween has a delay, a duration, loops (-1: for ever) of a loop type, an
// ease, an update type and callbacks. A Tweener drives one value through a
// getter and a setter; a Sequence drives other tweens and callbacks placed
// on its own timeline. The TweenRunner (tween_runner.h) owns the playing
// top-level tweens and advances them each frame; tweens inside a sequence
// are advanced by the sequence alone.
//
// Callbacks in a step: OnPlay, OnStart (first time only), OnUpdate,
// OnStepComplete (each finished loop), OnComplete, then OnKill when the
// tween goes. Details and the timing rules: docs/tween.md.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/object.h"
#include "engine/tween/ease.h"

namespace ardel::engine::tween {

class Sequence;
class TweenRunner;

enum class LoopType { Restart = 0, Yoyo = 1, Incremental = 2 };
enum class TweenType { Tweener = 0, Sequence = 1, Callback = 2 };
// Normal: after the components' Update; Late: after LateUpdate; Fixed: each
// fixed step; Manual: only TweenRunner::ManualUpdate.
enum class UpdateType { Normal = 0, Late = 1, Fixed = 2, Manual = 3 };
enum class AutoPlay { None = 0, AutoPlaySequences = 1, AutoPlayTweeners = 2, All = 3 };
// Which component of a vector tween moves; None moves them all.
enum class AxisConstraint { None = 0, X = 2, Y = 4, Z = 8, W = 16 };
// Fast turns the shortest way (each angle within 180 degrees); FastBeyond360
// turns exactly by end minus start.
enum class RotateMode { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };
// Characters shown for the part of a text tween not revealed yet.
enum class ScrambleMode { None = 0, All = 1, Uppercase = 2, Lowercase = 3, Numerals = 4, Custom = 5 };
// Path through waypoints: straight segments or a Catmull-Rom curve.
enum class PathType { Linear = 0, CatmullRom = 1 };
// Which axes a path moves: Ignore and Full3D all three, TopDown2D x and z
// (y kept), Sidescroller2D x and y (z kept).
enum class PathMode { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };
enum class LogBehaviour { Default = 0, Verbose = 1, ErrorsOnly = 2 };

using TweenCallback = std::function<void()>;

// What Kill, Pause... by id match: a text or a number.
using TweenId = std::variant<std::monostate, double, std::string>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    TweenType tweenType() const { return m_type; }

    // --- settings (chained from scripts). Refused on a tween inside a sequence
    // where noted, since the sequence's clock is what moves it.
    Tween& SetEase(Ease ease);
    Tween& SetEase(Ease ease, float overshootOrAmplitude);
    Tween& SetEase(Ease ease, float amplitude, float period);
    Tween& SetEase(EaseFunction curve);
    // loops -1 is for ever; 0 counts as 1.
    Tween& SetLoops(int loops);
    Tween& SetLoops(int loops, LoopType type);
    Tween& SetDelay(float seconds);
    Tween& SetId(TweenId id);
    Tween& SetTarget(Object* target);
    Tween& SetAutoKill(bool autoKill);
    Tween& SetUpdate(UpdateType type);
    Tween& SetUpdate(UpdateType type, bool independentOfTimeScale);
    Tween& SetUpdate(bool independentOfTimeScale);
    Tween& SetRelative(bool relative = true);
    // Speed of this tween's clock (1 normal).
    Tween& SetTimeScale(float scale);
    Tween& SetAs(const struct TweenParams& params);

    Tween& OnPlay(TweenCallback cb) { m_onPlay = std::move(cb); return *this; }
    Tween& OnStart(TweenCallback cb) { m_onStart = std::move(cb); return *this; }
    Tween& OnUpdate(TweenCallback cb) { m_onUpdate = std::move(cb); return *this; }
    Tween& OnStepComplete(TweenCallback cb) { m_onStepComplete = std::move(cb); return *this; }
    Tween& OnComplete(TweenCallback cb) { m_onComplete = std::move(cb); return *this; }
    Tween& OnPause(TweenCallback cb) { m_onPause = std::move(cb); return *this; }
    Tween& OnRewind(TweenCallback cb) { m_onRewind = std::move(cb); return *this; }
    Tween& OnKill(TweenCallback cb) { m_onKill = std::move(cb); return *this; }

    // --- control (a tween inside a sequence refuses these: control its sequence)
    void Play();
    void Pause();
    void TogglePause();
    // Back to the start, delay included, and playing.
    void Restart(bool includeDelay = true);
    // Back to the start and paused.
    void Rewind(bool includeDelay = true);
    // To `seconds` after the delay, loops counted in; plays on when andPlay.
    void Goto(float seconds, bool andPlay = false);
    // Ends the tween: to its end first when `complete` (OnComplete runs).
    void Kill(bool complete = false);
    // To the end of its last loop now (nothing for a tween that loops for ever).
    void Complete();

    // --- state
    bool IsActive() const { return m_active; }
    bool IsPlaying() const { return m_active && m_playing; }
    bool IsComplete() const { return m_complete; }
    bool IsNested() const { return m_parent != nullptr; }
    bool IsInitialized() const { return m_started; }
    float Delay() const { return m_delay; }
    int Loops() const { return m_loops; }
    LoopType loopType() const { return m_loopType; }
    Ease ease() const { return m_ease; }
    UpdateType updateType() const { return m_updateType; }
    bool isIndependentUpdate() const { return m_independent; }
    bool autoKill() const { return m_autoKill; }
    float timeScale() const { return m_timeScale; }
    const TweenId& id() const { return m_id; }
    Object* target() const { return m_target.get(); }
    std::int64_t targetId() const { return m_targetId; }
    // One loop's length, or all loops' (infinity for ever).
    float Duration(bool includeLoops = true) const;
    // Time into the current loop, or since the delay ended (loops counted in).
    float Elapsed(bool includeLoops = true) const;
    // 0..1 of the current loop, or of all loops.
    float ElapsedPercentage(bool includeLoops = true) const;
    float ElapsedDelay() const { return static_cast<float>(m_elapsedDelay); }
    int CompletedLoops() const { return m_completedLoops; }

    // --- for the runner and sequences
    // One step of `dt` seconds of this tween's clock (already scaled).
    void Advance(double dt);
    // Drives a tween inside a sequence to `local` seconds of its span.
    void GotoNested(double local, bool forward);
    // The seconds a tween takes inside a sequence: delay plus every loop
    // (a tween looping for ever counts one loop).
    double Span() const;
    std::int64_t creationFrame() const { return m_creationFrame; }
    bool playPending() const { return m_playPending; }
    // Null once the runner (its engine) is gone: the tween then only answers questions.
    TweenRunner* runner() const { return m_alive && *m_alive ? m_runner : nullptr; }

protected:
    Tween(TweenRunner& runner, TweenType type);
    void RequireTopLevel(const char* what) const;
    void RequireNotStarted(const char* what) const;

    // Captures start values the first time the tween runs; false when its
    // target is gone (the tween is then killed).
    virtual bool Startup() { return true; }
    // Shows the state at `position` seconds into loop `loop`.
    virtual void ApplyAt(double position, int loop, bool forward) = 0;
    // A new loop begins after a finished one (sequences rewind their children).
    virtual void BeginLoop(int /*loop*/) {}
    // Nested tweens go back to their start when their sequence restarts.
    virtual void ResetNested();
    // After Restart or Rewind showed the start.
    virtual void AfterRewind() {}
    // The tween has gone for good (killed, or its sequence has).
    virtual void Retire();

    float EasedProgress(double position) const;
    void Fire(const TweenCallback& cb);
    // Restart's and Rewind's common step: the start shown, not complete.
    void BackToStart(bool includeDelay);

    TweenRunner* m_runner;
    std::shared_ptr<const bool> m_alive;  // the runner's: false once it is destroyed
    Sequence* m_parent = nullptr;
    bool m_relative = false;
    float m_duration = 0;

private:
    friend class Sequence;
    friend class TweenRunner;
    // Moves to `elapsed` seconds after the delay, loops counted in, and fires
    // the step's callbacks.
    void GotoElapsed(double elapsed, bool forward, bool callbacks);
    bool EnsureStarted();
    double TotalDuration() const;

    TweenType m_type;
    Ease m_ease;
    float m_overshoot;
    float m_period;
    EaseFunction m_curve;
    int m_loops = 1;
    LoopType m_loopType;
    float m_delay = 0;
    TweenId m_id;
    Handle<Object> m_target;
    std::int64_t m_targetId = 0;  // 0: no target
    bool m_autoKill;
    UpdateType m_updateType;
    bool m_independent;
    float m_timeScale = 1;
    bool m_quiet = false;  // a goto that runs no callbacks (rewinds, Goto)

    TweenCallback m_onPlay, m_onStart, m_onUpdate, m_onStepComplete, m_onComplete, m_onPause, m_onRewind, m_onKill;

    std::int64_t m_creationFrame = 0;
    bool m_active = true;
    bool m_playing = false;
    bool m_playPending = false;  // OnPlay due at the next step
    bool m_started = false;
    bool m_complete = false;
    bool m_delayDone = false;
    double m_elapsedDelay = 0;
    double m_elapsed = 0;  // after the delay, loops counted in
    int m_completedLoops = 0;
    double m_position = 0;  // into the current loop
};

// One value of up to four components driven between a start and an end.
class Tweener : public Tween {
public:
    // The tween starts from the given value and goes to the value found at
    // its start (the current one).
    Tweener& From();
    Tweener& From(bool relative);
    // A property key (with the target): a new tweener of the same target and
    // key takes the value over from an older one (docs/tween.md).
    const std::string& propertyKey() const { return m_property; }
    void SetPropertyKey(std::string key) { m_property = std::move(key); }

protected:
    Tweener(TweenRunner& runner, TweenType type) : Tween(runner, type) {}
    bool Startup() override;
    // Reads the start from the target; false when the target is gone.
    virtual bool CaptureStart() = 0;
    virtual void SwapForFrom(bool relative) = 0;
    bool m_from = false, m_fromRelative = false;
    std::string m_property;
};

// Numeric tweener: floats, 2D/3D/4D vectors, colours, Euler angles.
class TweenerCore : public Tweener {
public:
    using Value = std::array<float, 4>;
    using Getter = std::function<Value()>;
    using Setter = std::function<void(const Value&)>;  // false when the target is gone
    // `valid` tells whether the target still exists (checked before each set).
    TweenerCore(TweenRunner& runner, int components, Getter get, Setter set, Value end, float duration,
                std::function<bool()> valid = {});

    int components() const { return m_components; }
    const Value& startValue() const { return m_start; }
    const Value& endValue() const { return m_end; }
    // Changes the end (and the start to the current value when snapStartValue).
    TweenerCore& ChangeEndValue(const Value& end, bool snapStartValue = false);
    TweenerCore& ChangeStartValue(const Value& start);
    TweenerCore& ChangeValues(const Value& start, const Value& end);
    TweenerCore& SetAxisConstraint(AxisConstraint axis);
    // Euler-angle tweens: turn the shortest way (Fast) or exactly.
    TweenerCore& SetRotateMode(RotateMode mode);
    // Rounds each component to a whole number.
    TweenerCore& SetSnapping(bool snapping);

protected:
    bool CaptureStart() override;
    void SwapForFrom(bool relative) override;
    void ApplyAt(double position, int loop, bool forward) override;
    bool TargetGone() const { return m_valid && !m_valid(); }

private:
    void PrepareRotation();
    int m_components;
    Getter m_get;
    Setter m_set;
    std::function<bool()> m_valid;
    Value m_start{}, m_end{};
    bool m_startSet = false;
    AxisConstraint m_axis = AxisConstraint::None;
    RotateMode m_rotate = RotateMode::FastBeyond360;
    bool m_rotation = false;
    bool m_snapping = false;
};

// Moves a 3D point along waypoints (the start is the current position).
class PathTweener : public Tweener {
public:
    using Getter = std::function<Vector3()>;
    using Setter = std::function<void(Vector3)>;
    PathTweener(TweenRunner& runner, Getter get, Setter set, std::vector<Vector3> waypoints, float duration,
                PathType type, PathMode mode, std::function<bool()> valid);
    // The point at 0..1 of the path (by length for linear paths, by segment
    // for curves), once the tween has started.
    Vector3 PointAt(float progress) const;

protected:
    bool CaptureStart() override;
    void SwapForFrom(bool relative) override;
    void ApplyAt(double position, int loop, bool forward) override;

private:
    Getter m_get;
    Setter m_set;
    std::function<bool()> m_valid;
    std::vector<Vector3> m_waypoints, m_points;
    std::vector<float> m_lengths;  // cumulative, for linear paths
    PathType m_pathType;
    PathMode m_pathMode;
    Vector3 m_origin;
};

// Reveals a text character by character (UTF-8 code points), the rest
// scrambled when a scramble mode is set.
class TextTweener : public Tweener {
public:
    using Getter = std::function<std::string()>;
    using Setter = std::function<void(const std::string&)>;
    TextTweener(TweenRunner& runner, Getter get, Setter set, std::string end, float duration,
                ScrambleMode mode, std::string scrambleChars, std::function<bool()> valid);

protected:
    bool CaptureStart() override;
    void SwapForFrom(bool relative) override;
    void ApplyAt(double position, int loop, bool forward) override;

private:
    Getter m_get;
    Setter m_set;
    std::function<bool()> m_valid;
    std::vector<std::string> m_startChars, m_endChars;
    std::string m_end;
    ScrambleMode m_mode;
    std::vector<std::string> m_scramble;
};

// Calls a function after a delay (TweenRunner::DelayedCall).
class CallbackTween : public Tween {
public:
    CallbackTween(TweenRunner& runner, float delay, TweenCallback callback);

protected:
    void ApplyAt(double, int, bool forward) override;

private:
    TweenCallback m_callback;
};

// Tweens and callbacks on one timeline. Built before it first runs:
// Append puts an item at the end, Join beside the last one added, Insert at
// a time; intervals add empty time.
class Sequence : public Tween {
public:
    explicit Sequence(TweenRunner& runner);
    ~Sequence() override;
    Sequence& Append(const std::shared_ptr<Tween>& tween);
    Sequence& Prepend(const std::shared_ptr<Tween>& tween);
    Sequence& Join(const std::shared_ptr<Tween>& tween);
    Sequence& Insert(float time, const std::shared_ptr<Tween>& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback cb);
    Sequence& PrependCallback(TweenCallback cb);
    Sequence& InsertCallback(float time, TweenCallback cb);
    std::size_t itemCount() const { return m_items.size(); }

protected:
    void ApplyAt(double position, int loop, bool forward) override;
    void BeginLoop(int loop) override;
    void ResetNested() override;
    void AfterRewind() override { m_last = -1; }
    void Retire() override;

private:
    struct Item {
        double start = 0;
        std::shared_ptr<Tween> tween;  // null for a callback
        TweenCallback callback;
    };
    void Adopt(const std::shared_ptr<Tween>& tween);
    void Shift(double seconds);
    void Recompute();
    void RewindChildren();
    void Drive(double from, double to);
    std::vector<Item> m_items;
    double m_lastInsert = 0;
    double m_last = -1;  // where the timeline was last shown; -1 before its start
};

// Settings applied to a tween in one call (Tween::SetAs).
struct TweenParams {
    std::optional<Ease> ease;
    float overshoot = kDefaultOvershoot, period = 0;
    std::optional<int> loops;
    LoopType loopType = LoopType::Restart;
    std::optional<float> delay;
    TweenId id;
    std::optional<bool> autoKill, relative, independent;
    std::optional<UpdateType> updateType;
    TweenCallback onStart, onPlay, onUpdate, onStepComplete, onComplete, onKill;
    void ApplyTo(Tween& tween) const;
    void Clear() { *this = TweenParams{}; }
};

}  // namespace ardel::engine::tween
