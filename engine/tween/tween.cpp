#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "engine/base/log.h"
#include "engine/base/utf8.h"
#include "engine/scene/engine.h"
#include "engine/tween/tween_runner.h"

namespace ardel::engine::tween {

namespace {

constexpr double kEps = 1e-9;
// Loops one step may finish: a huge step of a tiny looping tween must not
// spin for ever; the loops beyond it are skipped without their callbacks.
constexpr int kMaxLoopsPerStep = 100000;

// UTF-8 code points of a text, each as its bytes.
std::vector<std::string> SplitChars(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8::DecodeAt(s, i).length;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- Tween

Tween::Tween(TweenRunner& runner, TweenType type)
    : m_runner(&runner),
      m_alive(runner.m_alive),
      m_type(type),
      // A sequence's own timeline runs straight unless asked otherwise.
      m_ease(type == TweenType::Sequence ? Ease::Linear : runner.defaultEaseType),
      m_overshoot(runner.defaultEaseOvershootOrAmplitude),
      m_period(runner.defaultEasePeriod),
      m_loopType(runner.defaultLoopType),
      m_autoKill(runner.defaultAutoKill),
      m_updateType(runner.defaultUpdateType),
      m_independent(runner.defaultTimeScaleIndependent),
      m_creationFrame(runner.engine().time().frameCount) {}

Tween::~Tween() = default;

void Tween::RequireTopLevel(const char* what) const {
    if (m_parent) {
        throw std::logic_error(std::string(what) + ": a tween inside a sequence is controlled through its sequence");
    }
}

void Tween::RequireNotStarted(const char* what) const {
    if (m_started || m_elapsedDelay > 0) {
        throw std::logic_error(std::string(what) + ": the tween has already started");
    }
}

Tween& Tween::SetEase(Ease ease) {
    auto* r = runner();
    return SetEase(ease, r ? r->defaultEaseOvershootOrAmplitude : kDefaultOvershoot, r ? r->defaultEasePeriod : 0.0f);
}
Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude) {
    auto* r = runner();
    return SetEase(ease, overshootOrAmplitude, r ? r->defaultEasePeriod : 0.0f);
}
Tween& Tween::SetEase(Ease ease, float amplitude, float period) {
    if (ease == Ease::Custom || static_cast<int>(ease) < 0 || ease > kLastStandardEase) {
        throw std::invalid_argument("SetEase: " + std::to_string(static_cast<int>(ease)) + " is not a standard ease");
    }
    auto* r = runner();
    m_ease = ease != Ease::Unset ? ease : r ? r->defaultEaseType : Ease::OutQuad;
    m_overshoot = amplitude;
    m_period = period;
    m_curve = nullptr;
    return *this;
}
Tween& Tween::SetEase(EaseFunction curve) {
    if (!curve) throw std::invalid_argument("SetEase: the ease curve is empty");
    m_ease = Ease::Custom;
    m_curve = std::move(curve);
    return *this;
}

Tween& Tween::SetLoops(int loops) { return SetLoops(loops, m_loopType); }
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (m_parent) throw std::logic_error("SetLoops: a tween inside a sequence keeps the loops it was added with");
    if (static_cast<int>(type) < 0 || static_cast<int>(type) > 2) {
        throw std::invalid_argument("SetLoops: loop type " + std::to_string(static_cast<int>(type)) + " is unknown");
    }
    m_loops = loops < 0 ? -1 : std::max(1, loops);
    m_loopType = type;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (m_parent) throw std::logic_error("SetDelay: a tween inside a sequence keeps the delay it was added with");
    if (!(seconds >= 0) || !std::isfinite(seconds)) throw std::invalid_argument("SetDelay: the delay must be 0 or more");
    m_delay = seconds;
    if (m_delay > 0 && !m_started) m_delayDone = false;
    return *this;
}
Tween& Tween::SetId(TweenId id) {
    m_id = std::move(id);
    return *this;
}
Tween& Tween::SetTarget(Object* target) {
    m_target = Handle<Object>(target);
    m_targetId = target ? static_cast<std::int64_t>(target->instance_id()) : 0;
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    m_autoKill = autoKill;
    return *this;
}
Tween& Tween::SetUpdate(UpdateType type) { return SetUpdate(type, m_independent); }
Tween& Tween::SetUpdate(UpdateType type, bool independentOfTimeScale) {
    if (static_cast<int>(type) < 0 || static_cast<int>(type) > 3) {
        throw std::invalid_argument("SetUpdate: update type " + std::to_string(static_cast<int>(type)) + " is unknown");
    }
    m_updateType = type;
    m_independent = independentOfTimeScale;
    return *this;
}
Tween& Tween::SetUpdate(bool independentOfTimeScale) { return SetUpdate(m_updateType, independentOfTimeScale); }
Tween& Tween::SetRelative(bool relative) {
    RequireNotStarted("SetRelative");
    m_relative = relative;
    return *this;
}
Tween& Tween::SetTimeScale(float scale) {
    if (!(scale >= 0) || !std::isfinite(scale)) throw std::invalid_argument("SetTimeScale: the scale must be 0 or more");
    m_timeScale = scale;
    return *this;
}
Tween& Tween::SetAs(const TweenParams& params) {
    params.ApplyTo(*this);
    return *this;
}

void Tween::Fire(const TweenCallback& cb) {
    if (!cb || ((!m_active || m_quiet) && &cb != &m_onKill)) return;
    // A failing callback is reported; the tween goes on.
    try {
        cb();
    } catch (...) {
        Log::Exception(std::current_exception());
    }
}

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return m_duration;
    if (m_loops < 0) return m_duration > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return m_duration * static_cast<float>(m_loops);
}
double Tween::TotalDuration() const {
    if (m_loops < 0) return m_duration > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return static_cast<double>(m_duration) * m_loops;
}
float Tween::Elapsed(bool includeLoops) const { return static_cast<float>(includeLoops ? m_elapsed : m_position); }
float Tween::ElapsedPercentage(bool includeLoops) const {
    if (includeLoops) {
        double total = TotalDuration();
        if (std::isinf(total)) return 0;
        if (total <= 0) return m_complete ? 1.0f : 0.0f;
        return static_cast<float>(m_elapsed / total);
    }
    if (m_duration <= 0) return m_complete ? 1.0f : 0.0f;
    return static_cast<float>(m_position / m_duration);
}

double Tween::Span() const {
    int loops = m_loops < 0 ? 1 : m_loops;
    return static_cast<double>(m_delay) + static_cast<double>(m_duration) * loops;
}

float Tween::EasedProgress(double position) const {
    if (m_duration <= 0) return m_complete ? 1.0f : 0.0f;
    auto p = static_cast<float>(std::clamp(position, 0.0, static_cast<double>(m_duration)));
    if (m_curve) return m_curve(p, m_duration);
    return Evaluate(m_ease, p / m_duration, m_overshoot, m_period);
}

bool Tween::EnsureStarted() {
    if (m_started) return m_active;
    m_started = true;
    if (!Startup()) {
        if (auto* r = runner()) r->Warn("a tween's target is gone before it started; the tween is killed");
        if (!m_parent) Kill();
        return false;
    }
    Fire(m_onStart);
    return m_active;
}

void Tween::GotoElapsed(double elapsed, bool forward, bool callbacks) {
    struct Quiet {
        bool& flag;
        bool saved;
        ~Quiet() { flag = saved; }
    } quiet{m_quiet, m_quiet};
    if (!callbacks) m_quiet = true;
    const bool forever = m_loops < 0;
    const int loops = forever ? 1 : m_loops;
    int steps = 0;
    bool justCompleted = false;
    if (m_duration <= 0) {
        // A zero-length tween ends on any step forward.
        const bool wasComplete = m_complete;
        m_complete = forward;
        m_completedLoops = forward ? loops : 0;
        m_elapsed = m_position = 0;
        justCompleted = m_complete && !wasComplete;
        steps = justCompleted ? 1 : 0;
        ApplyAt(0, m_complete ? loops - 1 : 0, forward);
    } else {
        const double total = TotalDuration();
        elapsed = std::clamp(elapsed, 0.0, total);
        const double d = m_duration;
        int newLoops;
        double newPos;
        if (!forever && elapsed >= total - kEps) {
            elapsed = total;
            newLoops = loops;
            newPos = d;
        } else {
            double whole = std::floor(elapsed / d + kEps);
            newLoops = whole > 2e9 ? 2000000000 : static_cast<int>(whole);
            newPos = std::max(0.0, elapsed - newLoops * d);
        }
        const bool done = !forever && newLoops >= loops;
        if (forward && elapsed >= m_elapsed) {
            if (newLoops - m_completedLoops > kMaxLoopsPerStep) m_completedLoops = newLoops - kMaxLoopsPerStep;
            while (m_completedLoops < newLoops) {
                ApplyAt(d, m_completedLoops, true);  // the end of the loop being left
                if (!m_active) return;
                ++m_completedLoops;
                ++steps;
                if (done && m_completedLoops >= loops) break;
                BeginLoop(m_completedLoops);
            }
            if (!done) ApplyAt(newPos, m_completedLoops, true);
        } else {
            m_completedLoops = newLoops;
            if (done) {
                ApplyAt(d, loops - 1, forward);
            } else {
                ApplyAt(newPos, newLoops, forward);
            }
        }
        if (!m_active) return;
        m_elapsed = elapsed;
        m_position = done ? d : newPos;
        justCompleted = done && !m_complete;
        m_complete = done;
    }
    if (!callbacks || !m_active) return;
    Fire(m_onUpdate);
    for (int i = 0; i < steps && m_active; ++i) Fire(m_onStepComplete);
    if (justCompleted) Fire(m_onComplete);
}

void Tween::Advance(double dt) {
    if (!m_active || !m_playing || m_parent) return;
    auto keep = shared_from_this();  // callbacks may drop the last other reference
    if (m_playPending) {
        m_playPending = false;
        Fire(m_onPlay);
        if (!m_active || !m_playing) return;
    }
    if (!m_delayDone) {
        m_elapsedDelay += dt;
        if (m_elapsedDelay + kEps < m_delay) return;
        dt = std::max(0.0, m_elapsedDelay - m_delay);
        m_elapsedDelay = m_delay;
        m_delayDone = true;
    }
    if (!EnsureStarted()) return;
    GotoElapsed(m_elapsed + dt, true, true);
    if (m_active && m_complete) {
        m_playing = false;
        if (m_autoKill) Kill();
    }
}

void Tween::GotoNested(double local, bool forward) {
    double e = local - m_delay;
    if (!m_started) {
        if (e < -kEps || !forward) return;  // not reached yet
        m_delayDone = true;
        m_elapsedDelay = m_delay;
        if (m_parent && m_parent->m_quiet) m_quiet = true;
        bool started = EnsureStarted();
        m_quiet = false;
        if (!started) return;
    }
    GotoElapsed(std::max(0.0, e), forward, !(m_parent && m_parent->m_quiet));
}

void Tween::Retire() {
    m_active = false;
    m_playing = false;
}

void Tween::ResetNested() {
    if (!m_started) return;
    GotoElapsed(0, false, false);
}

void Tween::Play() {
    RequireTopLevel("Play");
    if (!m_active || m_playing || m_complete) return;
    m_playing = true;
    m_playPending = true;
}

void Tween::Pause() {
    RequireTopLevel("Pause");
    if (!m_active || !m_playing) return;
    m_playing = false;
    Fire(m_onPause);
}

void Tween::TogglePause() {
    if (IsPlaying()) {
        Pause();
    } else {
        Play();
    }
}

void Tween::BackToStart(bool includeDelay) {
    if (m_started) GotoElapsed(0, false, false);
    AfterRewind();
    m_complete = false;
    if (includeDelay) {
        m_elapsedDelay = 0;
        m_delayDone = m_delay <= 0;
    }
}

void Tween::Restart(bool includeDelay) {
    RequireTopLevel("Restart");
    if (!m_active) return;
    auto keep = shared_from_this();
    BackToStart(includeDelay);
    m_playing = true;
    m_playPending = true;
}

void Tween::Rewind(bool includeDelay) {
    RequireTopLevel("Rewind");
    if (!m_active) return;
    auto keep = shared_from_this();
    BackToStart(includeDelay);
    m_playing = false;
    Fire(m_onRewind);
}

void Tween::Goto(float seconds, bool andPlay) {
    RequireTopLevel("Goto");
    if (!m_active) return;
    if (!(seconds >= 0)) seconds = 0;
    auto keep = shared_from_this();
    m_delayDone = true;
    m_elapsedDelay = m_delay;
    if (!EnsureStarted()) return;
    GotoElapsed(seconds, seconds >= m_elapsed, false);
    if (!m_active) return;
    m_playing = andPlay && !m_complete;
    if (m_playing) m_playPending = false;
}

void Tween::Complete() {
    RequireTopLevel("Complete");
    if (!m_active || m_loops < 0 || m_complete) return;
    auto keep = shared_from_this();
    m_delayDone = true;
    m_elapsedDelay = m_delay;
    if (!EnsureStarted()) return;
    GotoElapsed(TotalDuration(), true, true);
    if (!m_active) return;
    m_playing = false;
    if (m_autoKill) Kill();
}

void Tween::Kill(bool complete) {
    RequireTopLevel("Kill");
    if (!m_active) return;
    auto keep = shared_from_this();
    if (complete && m_loops >= 0 && !m_complete) {
        m_delayDone = true;
        m_elapsedDelay = m_delay;
        if (EnsureStarted()) GotoElapsed(TotalDuration(), true, true);
        if (!m_active) return;
    }
    Retire();
    Fire(m_onKill);
    if (auto* r = runner()) {
        r->m_dirty = true;
        if (r->m_running == 0) r->Compact();
    }
}

// ---------------------------------------------------------------- Tweener

Tweener& Tweener::From() { return From(m_relative); }
Tweener& Tweener::From(bool relative) {
    RequireNotStarted("From");
    if (m_from) throw std::logic_error("From: the tween already starts from a given value");
    m_from = true;
    m_fromRelative = relative;
    SwapForFrom(relative);
    return *this;
}

bool Tweener::Startup() {
    if (!CaptureStart()) return false;
    if (auto* r = runner(); r && !m_parent) r->TakeOver(*this);
    return true;
}

// ---------------------------------------------------------------- TweenerCore

TweenerCore::TweenerCore(TweenRunner& runner, int components, Getter get, Setter set, Value end, float duration,
                         std::function<bool()> valid)
    : Tweener(runner, TweenType::Tweener),
      m_components(components),
      m_get(std::move(get)),
      m_set(std::move(set)),
      m_valid(std::move(valid)),
      m_end(end) {
    if (components < 1 || components > 4) throw std::invalid_argument("a tween drives 1 to 4 components");
    if (!m_get || !m_set) throw std::invalid_argument("a tween needs a getter and a setter");
    if (!(duration >= 0) || !std::isfinite(duration)) throw std::invalid_argument("a tween's duration must be 0 or more");
    m_duration = duration;
}

TweenerCore& TweenerCore::ChangeEndValue(const Value& end, bool snapStartValue) {
    m_end = end;
    if (snapStartValue && !TargetGone()) {
        m_start = m_get();
        m_startSet = true;
    }
    return *this;
}
TweenerCore& TweenerCore::ChangeStartValue(const Value& start) {
    m_start = start;
    m_startSet = true;
    return *this;
}
TweenerCore& TweenerCore::ChangeValues(const Value& start, const Value& end) {
    m_start = start;
    m_end = end;
    m_startSet = true;
    return *this;
}
TweenerCore& TweenerCore::SetAxisConstraint(AxisConstraint axis) {
    int a = static_cast<int>(axis);
    if (a != 0 && a != 2 && a != 4 && a != 8 && a != 16) {
        throw std::invalid_argument("SetAxisConstraint: axis " + std::to_string(a) + " is unknown");
    }
    m_axis = axis;
    return *this;
}
TweenerCore& TweenerCore::SetRotateMode(RotateMode mode) {
    m_rotation = true;
    m_rotate = mode;
    return *this;
}
TweenerCore& TweenerCore::SetSnapping(bool snapping) {
    m_snapping = snapping;
    return *this;
}

void TweenerCore::SwapForFrom(bool relative) {
    if (TargetGone()) return;
    Value now = m_get();
    Value from = m_end;
    if (relative) {
        for (int i = 0; i < m_components; ++i) from[static_cast<std::size_t>(i)] += now[static_cast<std::size_t>(i)];
    }
    m_start = from;
    m_end = now;
    m_startSet = true;
    m_set(from);  // shows the start at once, before the first step
}

void TweenerCore::PrepareRotation() {
    if (!m_rotation || m_rotate != RotateMode::Fast) return;
    for (int i = 0; i < m_components; ++i) {
        auto k = static_cast<std::size_t>(i);
        float diff = std::fmod(m_end[k] - m_start[k], 360.0f);
        if (diff > 180) diff -= 360;
        if (diff < -180) diff += 360;
        m_end[k] = m_start[k] + diff;
    }
}

bool TweenerCore::CaptureStart() {
    if (TargetGone()) return false;
    if (!m_startSet) {
        m_start = m_get();
        if (m_relative) {
            for (int i = 0; i < m_components; ++i) m_end[static_cast<std::size_t>(i)] += m_start[static_cast<std::size_t>(i)];
        }
    }
    PrepareRotation();
    return true;
}

void TweenerCore::ApplyAt(double position, int loop, bool /*forward*/) {
    if (TargetGone()) {
        if (!m_parent) {
            if (auto* r = runner()) r->Warn("a tween's target was destroyed; the tween is killed");
            Kill();
        }
        return;
    }
    double p = position;
    if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = m_duration - position;
    const float t = EasedProgress(p);
    Value v = m_start;
    const bool incremental = loopType() == LoopType::Incremental;
    for (int i = 0; i < m_components; ++i) {
        auto k = static_cast<std::size_t>(i);
        const float change = m_end[k] - m_start[k];
        v[k] = m_start[k] + change * t;
        if (incremental) v[k] += change * static_cast<float>(loop);
        if (m_snapping) v[k] = std::round(v[k]);
    }
    if (m_axis != AxisConstraint::None) {
        Value now = m_get();
        std::size_t keep = m_axis == AxisConstraint::X ? 0 : m_axis == AxisConstraint::Y ? 1 : m_axis == AxisConstraint::Z ? 2 : 3;
        now[keep] = v[keep];
        v = now;
    }
    m_set(v);
}

// ---------------------------------------------------------------- PathTweener

PathTweener::PathTweener(TweenRunner& runner, Getter get, Setter set, std::vector<Vector3> waypoints, float duration,
                         PathType type, PathMode mode, std::function<bool()> valid)
    : Tweener(runner, TweenType::Tweener),
      m_get(std::move(get)),
      m_set(std::move(set)),
      m_valid(std::move(valid)),
      m_waypoints(std::move(waypoints)),
      m_pathType(type),
      m_pathMode(mode) {
    if (m_waypoints.empty()) throw std::invalid_argument("a path needs at least one waypoint");
    if (static_cast<int>(type) < 0 || static_cast<int>(type) > 1) throw std::invalid_argument("unknown path type");
    if (static_cast<int>(mode) < 0 || static_cast<int>(mode) > 3) throw std::invalid_argument("unknown path mode");
    if (!(duration >= 0) || !std::isfinite(duration)) throw std::invalid_argument("a tween's duration must be 0 or more");
    m_duration = duration;
}

void PathTweener::SwapForFrom(bool) { throw std::logic_error("From: a path always starts where its object is"); }

bool PathTweener::CaptureStart() {
    if (m_valid && !m_valid()) return false;
    m_origin = m_get();
    m_points.assign(1, m_origin);
    for (const auto& w : m_waypoints) m_points.push_back(m_relative ? m_origin + w : w);
    m_lengths.assign(1, 0.0f);
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        Vector3 d = m_points[i] - m_points[i - 1];
        m_lengths.push_back(m_lengths.back() + std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    return true;
}

Vector3 PathTweener::PointAt(float progress) const {
    if (m_points.empty()) return {};
    if (m_points.size() == 1) return m_points[0];
    progress = std::clamp(progress, 0.0f, 1.0f);
    const std::size_t segments = m_points.size() - 1;
    if (m_pathType == PathType::Linear) {
        const float total = m_lengths.back();
        if (total <= 0) return m_points.back();
        const float at = progress * total;
        std::size_t i = 1;
        while (i < segments && m_lengths[i] < at) ++i;
        const float len = m_lengths[i] - m_lengths[i - 1];
        const float f = len > 0 ? (at - m_lengths[i - 1]) / len : 1.0f;
        return m_points[i - 1] + (m_points[i] - m_points[i - 1]) * f;
    }
    // Catmull-Rom through every point, ends doubled; even time per segment.
    const float scaled = progress * static_cast<float>(segments);
    std::size_t i = std::min(static_cast<std::size_t>(scaled), segments - 1);
    const float f = scaled - static_cast<float>(i);
    const Vector3 p0 = m_points[i == 0 ? 0 : i - 1], p1 = m_points[i], p2 = m_points[i + 1],
                  p3 = m_points[std::min(i + 2, segments)];
    const float f2 = f * f, f3 = f2 * f;
    auto axis = [&](float a, float b, float c, float d) {
        return 0.5f * (2 * b + (-a + c) * f + (2 * a - 5 * b + 4 * c - d) * f2 + (-a + 3 * b - 3 * c + d) * f3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y), axis(p0.z, p1.z, p2.z, p3.z)};
}

void PathTweener::ApplyAt(double position, int loop, bool) {
    if (m_valid && !m_valid()) {
        if (!m_parent) {
            if (auto* r = runner()) r->Warn("a tween's target was destroyed; the tween is killed");
            Kill();
        }
        return;
    }
    double p = position;
    if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = m_duration - position;
    Vector3 at = PointAt(EasedProgress(p));
    if (loopType() == LoopType::Incremental) at = at + (m_points.back() - m_points.front()) * static_cast<float>(loop);
    if (m_pathMode == PathMode::TopDown2D) at.y = m_origin.y;
    if (m_pathMode == PathMode::Sidescroller2D) at.z = m_origin.z;
    m_set(at);
}

// ---------------------------------------------------------------- TextTweener

TextTweener::TextTweener(TweenRunner& runner, Getter get, Setter set, std::string end, float duration,
                         ScrambleMode mode, std::string scrambleChars, std::function<bool()> valid)
    : Tweener(runner, TweenType::Tweener),
      m_get(std::move(get)),
      m_set(std::move(set)),
      m_valid(std::move(valid)),
      m_end(std::move(end)),
      m_mode(mode) {
    if (static_cast<int>(mode) < 0 || static_cast<int>(mode) > 5) throw std::invalid_argument("unknown scramble mode");
    if (!(duration >= 0) || !std::isfinite(duration)) throw std::invalid_argument("a tween's duration must be 0 or more");
    m_duration = duration;
    std::string pool;
    switch (mode) {
        case ScrambleMode::None: break;
        case ScrambleMode::Uppercase: pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; break;
        case ScrambleMode::Lowercase: pool = "abcdefghijklmnopqrstuvwxyz"; break;
        case ScrambleMode::Numerals: pool = "0123456789"; break;
        case ScrambleMode::Custom: pool = scrambleChars; break;
        case ScrambleMode::All: break;
    }
    if (mode != ScrambleMode::None && pool.empty()) pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    m_scramble = SplitChars(pool);
}

void TextTweener::SwapForFrom(bool) { throw std::logic_error("From: a text tween always starts from the text shown"); }

bool TextTweener::CaptureStart() {
    if (m_valid && !m_valid()) return false;
    m_startChars = SplitChars(m_get());
    m_endChars = SplitChars(m_relative ? m_get() + m_end : m_end);
    return true;
}

void TextTweener::ApplyAt(double position, int loop, bool) {
    if (m_valid && !m_valid()) {
        if (!m_parent) Kill();
        return;
    }
    double p = position;
    if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = m_duration - position;
    const float t = std::clamp(EasedProgress(p), 0.0f, 1.0f);
    const std::size_t total = m_endChars.size();
    const auto shown = static_cast<std::size_t>(std::lround(t * static_cast<float>(total)));
    std::string out;
    for (std::size_t i = 0; i < shown && i < total; ++i) out += m_endChars[i];
    if (m_scramble.empty()) {
        for (std::size_t i = shown; i < m_startChars.size(); ++i) out += m_startChars[i];
    } else {
        // Deterministic per position, so a frame shows the same text each run.
        std::uint32_t seed = static_cast<std::uint32_t>(shown) * 2654435761u + 12345u;
        for (std::size_t i = shown; i < total; ++i) {
            seed = seed * 1664525u + 1013904223u;
            out += m_scramble[(seed >> 16) % m_scramble.size()];
        }
    }
    m_set(out);
}

// ---------------------------------------------------------------- CallbackTween

CallbackTween::CallbackTween(TweenRunner& runner, float delay, TweenCallback callback)
    : Tween(runner, TweenType::Callback), m_callback(std::move(callback)) {
    if (!(delay >= 0) || !std::isfinite(delay)) throw std::invalid_argument("DelayedCall: the delay must be 0 or more");
    SetDelay(delay);
}

void CallbackTween::ApplyAt(double, int, bool forward) {
    if (forward && IsComplete()) Fire(m_callback);
}

// ---------------------------------------------------------------- Sequence

Sequence::Sequence(TweenRunner& runner) : Tween(runner, TweenType::Sequence) {}

// Children a script still holds must not look playable once their sequence is gone.
Sequence::~Sequence() { Retire(); }

void Sequence::Retire() {
    Tween::Retire();
    for (auto& item : m_items) {
        if (item.tween) item.tween->Retire();
    }
}

void Sequence::Adopt(const std::shared_ptr<Tween>& tween) {
    if (m_parent) throw std::logic_error("a sequence inside another is built before it is added");
    RequireNotStarted("a sequence");
    if (!tween) throw std::invalid_argument("a sequence takes a tween, not nil");
    if (tween.get() == this) throw std::invalid_argument("a sequence cannot hold itself");
    if (!tween->m_active || tween->m_parent || tween->m_started || tween->m_elapsedDelay > 0) {
        throw std::logic_error("only a tween that has not started, is not killed and is in no sequence can be added");
    }
    if (tween->m_loops < 0) {
        if (auto* r = runner()) r->Warn("a tween that loops for ever runs one loop inside a sequence");
        tween->m_loops = 1;
    }
    tween->m_parent = this;
    tween->m_playing = false;
    tween->m_playPending = false;
    if (auto* r = runner()) r->m_dirty = true;
}

void Sequence::Recompute() {
    for (const auto& item : m_items) {
        double end = item.start + (item.tween ? item.tween->Span() : 0.0);
        m_duration = std::max(m_duration, static_cast<float>(end));
    }
}

void Sequence::Shift(double seconds) {
    for (auto& item : m_items) item.start += seconds;
    m_lastInsert += seconds;
    m_duration += static_cast<float>(seconds);
}

Sequence& Sequence::Append(const std::shared_ptr<Tween>& tween) { return Insert(m_duration, tween); }

Sequence& Sequence::Prepend(const std::shared_ptr<Tween>& tween) {
    Adopt(tween);
    Shift(tween->Span());
    m_items.insert(m_items.begin(), Item{0, tween, nullptr});
    m_lastInsert = 0;
    return *this;
}

Sequence& Sequence::Join(const std::shared_ptr<Tween>& tween) { return Insert(static_cast<float>(m_lastInsert), tween); }

Sequence& Sequence::Insert(float time, const std::shared_ptr<Tween>& tween) {
    if (!(time >= 0) || !std::isfinite(time)) throw std::invalid_argument("Insert: the time must be 0 or more");
    Adopt(tween);
    m_items.push_back(Item{time, tween, nullptr});
    m_lastInsert = time;
    Recompute();
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    RequireNotStarted("AppendInterval");
    if (!(seconds >= 0) || !std::isfinite(seconds)) throw std::invalid_argument("AppendInterval: seconds must be 0 or more");
    m_duration += seconds;
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    RequireNotStarted("PrependInterval");
    if (!(seconds >= 0) || !std::isfinite(seconds)) throw std::invalid_argument("PrependInterval: seconds must be 0 or more");
    Shift(seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback cb) { return InsertCallback(m_duration, std::move(cb)); }

Sequence& Sequence::PrependCallback(TweenCallback cb) {
    RequireNotStarted("PrependCallback");
    m_items.insert(m_items.begin(), Item{0, nullptr, std::move(cb)});
    return *this;
}

Sequence& Sequence::InsertCallback(float time, TweenCallback cb) {
    RequireNotStarted("InsertCallback");
    if (!(time >= 0) || !std::isfinite(time)) throw std::invalid_argument("InsertCallback: the time must be 0 or more");
    m_items.push_back(Item{time, nullptr, std::move(cb)});
    Recompute();
    return *this;
}

void Sequence::Drive(double from, double to) {
    const bool forward = to >= from;
    const std::size_t n = m_items.size();
    for (std::size_t k = 0; k < n && IsActive(); ++k) {
        const Item& item = m_items[forward ? k : n - 1 - k];
        if (!item.tween) {
            // Forward a callback runs when the timeline passes it; backward
            // (yoyo) when it comes back over it, never twice at a turn.
            bool crossed = forward ? (from < item.start && item.start <= to) : (to <= item.start && item.start < from);
            if (crossed) Fire(item.callback);
            continue;
        }
        Tween& t = *item.tween;
        const double span = t.Span();
        const double lf = from - item.start, lt = to - item.start;
        if (forward) {
            if (lt < 0) continue;                      // not reached
            if (lf >= span && t.IsComplete()) continue;  // long done
        } else {
            if (!t.IsInitialized() || lf < 0) continue;  // already at its start
            if (lt > span && lf > span) continue;        // still past its end
        }
        t.GotoNested(std::min(lt, span), forward);
    }
}

void Sequence::ApplyAt(double position, int loop, bool) {
    double p = position;
    if (loopType() == LoopType::Yoyo && loop % 2 == 1) p = m_duration - position;
    // A straight timeline keeps its times exact, so items start on the frame they should.
    double mapped = p;
    if (m_duration <= 0) {
        mapped = 0;
    } else if (ease() != Ease::Linear) {
        mapped = static_cast<double>(EasedProgress(p)) * m_duration;
    }
    Drive(m_last, mapped);
    m_last = mapped;
}

void Sequence::BeginLoop(int) {
    if (loopType() == LoopType::Yoyo) return;  // the timeline turns; nothing jumps
    RewindChildren();
}

void Sequence::RewindChildren() {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->tween) it->tween->ResetNested();
    }
    m_last = -1;  // callbacks at the start run again
}

void Sequence::ResetNested() {
    if (!IsInitialized()) return;
    RewindChildren();
    m_elapsed = m_position = 0;
    m_completedLoops = 0;
    m_complete = false;
}

// ---------------------------------------------------------------- TweenParams

void TweenParams::ApplyTo(Tween& tween) const {
    if (ease) tween.SetEase(*ease, overshoot, period);
    if (loops) tween.SetLoops(*loops, loopType);
    if (delay) tween.SetDelay(*delay);
    if (!std::holds_alternative<std::monostate>(id)) tween.SetId(id);
    if (autoKill) tween.SetAutoKill(*autoKill);
    if (relative) tween.SetRelative(*relative);
    if (updateType) tween.SetUpdate(*updateType, independent.value_or(tween.isIndependentUpdate()));
    else if (independent) tween.SetUpdate(*independent);
    if (onStart) tween.OnStart(onStart);
    if (onPlay) tween.OnPlay(onPlay);
    if (onUpdate) tween.OnUpdate(onUpdate);
    if (onStepComplete) tween.OnStepComplete(onStepComplete);
    if (onComplete) tween.OnComplete(onComplete);
    if (onKill) tween.OnKill(onKill);
}

}  // namespace ardel::engine::tween
