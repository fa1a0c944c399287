/*
 * Walks one list of tweens for each update type and gives every running top-level tween its scaled
 * time step. Tweens enter through Adopt, which decides whether they start playing. They leave in
 * two stages: once inactive or owned by a parent they are skipped, and Compact erases them when no
 * walk is in progress. m_running counts nested walks and m_dirty marks that something waits for
 * removal. Group calls such as Kill and PauseAll go over a copy of the list, because the tweens
 * they touch may change the original.
 */
#include "engine/tween/tween_runner.h"

#include <algorithm>
#include <exception>

#include "engine/base/log.h"
#include "engine/scene/engine.h"

namespace ardel::engine::tween {

TweenRunner::TweenRunner(Engine& engine) : m_engine(engine) {
    engine.AddFrameHook(FramePhase::AfterUpdate, [this] {
        const Time& t = m_engine.time();
        Run(UpdateType::Normal, t.deltaTime, t.unscaledDeltaTime);
    });
    // After LateUpdate: the frame's UI rebuild phase is the next hook point.
    engine.AddFrameHook(FramePhase::UIRebuild, [this] {
        const Time& t = m_engine.time();
        Run(UpdateType::Late, t.deltaTime, t.unscaledDeltaTime);
    });
    engine.AddFrameHook(FramePhase::FixedStep, [this] {
        const Time& t = m_engine.time();
        // Fixed steps pass one length as both scaled and unscaled time, so a tween independent of
        // time scale moves no differently here.
        Run(UpdateType::Fixed, t.fixedDeltaTime, t.fixedDeltaTime);
    });
}

// m_alive is a shared flag, so a holder of a copy can still read it after the runner is gone.
TweenRunner::~TweenRunner() {
    *m_alive = false;
    // No hook removal: a service goes with its engine, after the engine's hook list.
    // Tweens outliving the runner (held by scripts) must not reach it.
    for (auto& t : m_tweens) {
        t->m_active = false;
        t->m_playing = false;
    }
}

TweenRunner& TweenRunner::Of(Engine& engine) { return engine.Service<TweenRunner>(); }

void TweenRunner::Warn(const std::string& message) const {
    if (logBehaviour != LogBehaviour::ErrorsOnly) Log::Warning("Tween: " + message);
}

// A null tween is ignored, and Add then hands the null back to its caller.
void TweenRunner::Adopt(const std::shared_ptr<Tween>& tween) {
    if (!tween) return;
    const bool sequence = tween->tweenType() == TweenType::Sequence;
    // Each type other than Sequence counts as a tweener here: with AutoPlayTweeners a new sequence
    // starts paused and the rest start playing.
    const bool play = defaultAutoPlay == AutoPlay::All ||
                      (sequence ? defaultAutoPlay == AutoPlay::AutoPlaySequences
                                : defaultAutoPlay == AutoPlay::AutoPlayTweeners);
    tween->m_playing = play;
    tween->m_playPending = play;
    m_tweens.push_back(tween);
    if (logBehaviour == LogBehaviour::Verbose) {
        Log::Info("Tween: made a " + std::string(sequence ? "sequence" : "tween") + (play ? ", playing" : ", paused"));
    }
}

std::shared_ptr<TweenerCore> TweenRunner::To(int components, TweenerCore::Getter get, TweenerCore::Setter set,
                                             TweenerCore::Value end, float duration, std::function<bool()> valid) {
    return Add(std::make_shared<TweenerCore>(*this, components, std::move(get), std::move(set), end, duration,
                                             std::move(valid)));
}

std::shared_ptr<Sequence> TweenRunner::MakeSequence() { return Add(std::make_shared<Sequence>(*this)); }

std::shared_ptr<CallbackTween> TweenRunner::DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale) {
    auto t = std::make_shared<CallbackTween>(*this, delay, std::move(callback));
    t->SetUpdate(ignoreTimeScale);
    return Add(std::move(t));
}

void TweenRunner::Run(UpdateType type, double dt, double unscaledDt) {
    const std::int64_t frame = m_engine.time().frameCount;
    ++m_running;
    const std::size_t n = m_tweens.size();  // tweens made during the walk wait for the next frame
    for (std::size_t i = 0; i < n; ++i) {
        // Copies the pointer because a callback inside the step may append to m_tweens and move
        // its storage, and the tween must stay alive until its step ends.
        std::shared_ptr<Tween> t = m_tweens[i];
        if (!t->m_active || t->m_parent || !t->m_playing || t->m_updateType != type) continue;
        // A tween made in frame 10 gets its first step in frame 11. Manual updates skip this test,
        // so they can move a tween in the frame that made it.
        if (type != UpdateType::Manual && t->m_creationFrame >= frame) continue;
        // Independence only swaps dt for unscaledDt; both time scales still apply. With dt 0.02, a
        // runner scale of 0.5 and a tween scale of 2, the step is 0.02.
        const double step = (t->m_independent ? unscaledDt : dt) * timeScale * t->m_timeScale;
        try {
            t->Advance(step);
        } catch (...) {
            // A setter or getter that throws would throw every frame: the tween goes.
            Log::Exception(std::current_exception());
            Warn("a tween whose step failed is killed");
            // The step may have ended the tween before it threw, so it is killed only if still
            // active.
            if (t->m_active) t->Kill();
        }
    }
    --m_running;
    // Only the outermost walk compacts. A ManualUpdate called from a callback runs nested, and
    // erasing there would shift the indexes the outer walk still uses.
    if (m_running == 0 && m_dirty) Compact();
}

void TweenRunner::ManualUpdate(double dt, double unscaledDt) { Run(UpdateType::Manual, dt, unscaledDt); }

// Also drops tweens that gained a parent after they were added, since those no longer count as
// top-level. Call it only while m_running is 0.
void TweenRunner::Compact() {
    m_dirty = false;
    std::erase_if(m_tweens, [](const std::shared_ptr<Tween>& t) { return !t->m_active || t->m_parent; });
}

// Relies on creation order: whatever stands before `newer` in the list is older. A tweener without
// a target id or property key replaces nothing.
void TweenRunner::TakeOver(const Tweener& newer) {
    if (newer.m_targetId == 0 || newer.propertyKey().empty()) return;
    std::vector<std::shared_ptr<Tween>> older;  // killed after the walk: a kill may compact the list
    for (const auto& t : m_tweens) {
        if (t.get() == &newer) break;  // only older ones
        if (!t->m_active || t->m_parent || t->m_targetId != newer.m_targetId) continue;
        // Other kinds of tween fail this cast and keep running, even on the same target.
        auto* other = dynamic_cast<Tweener*>(t.get());
        if (other && other->propertyKey() == newer.propertyKey()) older.push_back(t);
    }
    for (auto& t : older) t->Kill();
}

namespace {

// A nonzero target id decides alone and `id` is then ignored. With neither given nothing matches,
// so such a call reaches no tween instead of all of them. Ids are equal only if they hold the same
// alternative of the variant.
bool Matches(const Tween& t, std::int64_t targetId, const TweenId& id) {
    if (targetId != 0) return t.targetId() == targetId;
    if (std::holds_alternative<std::monostate>(id)) return false;
    return t.id() == id;
}

}  // namespace

template <class F>
int TweenRunner::ForMatching(std::int64_t targetId, const TweenId& id, F&& fn) {
    auto list = m_tweens;  // the calls may kill tweens and make new ones
    int count = 0;
    for (auto& t : list) {
        // Tested right before each call, so a tween ended by an earlier call in this loop is
        // neither touched nor counted.
        if (!t->m_active || t->m_parent || !Matches(*t, targetId, id)) continue;
        ++count;
        fn(*t);
    }
    return count;
}

int TweenRunner::Kill(std::int64_t targetId, const TweenId& id, bool complete) {
    return ForMatching(targetId, id, [complete](Tween& t) { t.Kill(complete); });
}
int TweenRunner::Complete(std::int64_t targetId, const TweenId& id) {
    return ForMatching(targetId, id, [](Tween& t) { t.Complete(); });
}
int TweenRunner::Pause(std::int64_t targetId, const TweenId& id) {
    return ForMatching(targetId, id, [](Tween& t) { t.Pause(); });
}
int TweenRunner::Play(std::int64_t targetId, const TweenId& id) {
    return ForMatching(targetId, id, [](Tween& t) { t.Play(); });
}
int TweenRunner::Restart(std::int64_t targetId, const TweenId& id) {
    return ForMatching(targetId, id, [](Tween& t) { t.Restart(); });
}
int TweenRunner::Rewind(std::int64_t targetId, const TweenId& id) {
    return ForMatching(targetId, id, [](Tween& t) { t.Rewind(); });
}

int TweenRunner::KillAll(bool complete) {
    auto list = m_tweens;
    int count = 0;
    for (auto& t : list) {
        if (!t->m_active || t->m_parent) continue;
        ++count;
        t->Kill(complete);
    }
    return count;
}
int TweenRunner::CompleteAll() {
    auto list = m_tweens;
    int count = 0;
    for (auto& t : list) {
        // Tweens with a negative loop count and those already complete are passed over and not
        // counted. Complete by target or id has no such test.
        if (!t->m_active || t->m_parent || t->m_loops < 0 || t->m_complete) continue;
        ++count;
        t->Complete();
    }
    return count;
}
int TweenRunner::PauseAll() {
    int count = 0;
    // The temporary copy lives until the loop ends, so callbacks may change m_tweens meanwhile.
    for (auto& t : std::vector(m_tweens)) {
        if (t->m_active && !t->m_parent && t->m_playing) {
            ++count;
            t->Pause();
        }
    }
    return count;
}
int TweenRunner::PlayAll() {
    int count = 0;
    for (auto& t : std::vector(m_tweens)) {
        if (t->m_active && !t->m_parent && !t->m_playing && !t->m_complete) {
            ++count;
            t->Play();
        }
    }
    return count;
}

// May be called from inside a walk: the cleared flags make that walk skip the remaining tweens,
// and the outermost Run erases them when it finishes.
void TweenRunner::Clear() {
    for (auto& t : m_tweens) {
        t->m_active = false;
        t->m_playing = false;
    }
    m_dirty = true;
    if (m_running == 0) Compact();
}

// A paused tween gives false here, though TweensOf still returns it.
bool TweenRunner::IsTweening(std::int64_t targetId, const TweenId& id) const {
    return std::any_of(m_tweens.begin(), m_tweens.end(), [&](const std::shared_ptr<Tween>& t) {
        return t->m_active && !t->m_parent && t->m_playing && Matches(*t, targetId, id);
    });
}

int TweenRunner::TotalActiveTweens() const {
    return static_cast<int>(std::count_if(m_tweens.begin(), m_tweens.end(), [](const std::shared_ptr<Tween>& t) {
        return t->m_active && !t->m_parent;
    }));
}

int TweenRunner::TotalPlayingTweens() const {
    return static_cast<int>(std::count_if(m_tweens.begin(), m_tweens.end(), [](const std::shared_ptr<Tween>& t) {
        return t->m_active && !t->m_parent && t->m_playing;
    }));
}

std::vector<std::shared_ptr<Tween>> TweenRunner::TweensOf(std::int64_t targetId, const TweenId& id) const {
    std::vector<std::shared_ptr<Tween>> out;
    for (const auto& t : m_tweens) {
        if (t->m_active && !t->m_parent && Matches(*t, targetId, id)) out.push_back(t);
    }
    return out;
}

}  // namespace ardel::engine::tween
