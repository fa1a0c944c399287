#pragma once
// The tween runner of one engine (a service): the defaults new tweens take,
// the playing top-level tweens, and the frame hooks that advance them
// (Normal after Update, Late after LateUpdate, Fixed each fixed step, Manual
// only through ManualUpdate). A tween takes its first step in the frame
// after the one it was made in, so a tween made during a frame never moves
// by time that passed before it existed.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace ardel::engine {
class Engine;
}

namespace ardel::engine::tween {

class TweenRunner {
public:
    explicit TweenRunner(Engine& engine);
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;
    static TweenRunner& Of(Engine& engine);

    // --- defaults for tweens made from now on
    Ease defaultEaseType = Ease::OutQuad;
    float defaultEaseOvershootOrAmplitude = kDefaultOvershoot;
    float defaultEasePeriod = 0;
    LoopType defaultLoopType = LoopType::Restart;
    AutoPlay defaultAutoPlay = AutoPlay::All;
    bool defaultAutoKill = true;
    UpdateType defaultUpdateType = UpdateType::Normal;
    bool defaultTimeScaleIndependent = false;
    // Scales every tween's clock.
    float timeScale = 1;
    LogBehaviour logBehaviour = LogBehaviour::Default;

    // --- making tweens (they play at once unless auto-play says otherwise)
    std::shared_ptr<TweenerCore> To(int components, TweenerCore::Getter get, TweenerCore::Setter set,
                                    TweenerCore::Value end, float duration, std::function<bool()> valid = {});
    std::shared_ptr<Sequence> MakeSequence();
    std::shared_ptr<CallbackTween> DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale = true);
    // Takes a tween made by one of the tween classes' constructors.
    template <class T>
    std::shared_ptr<T> Add(std::shared_ptr<T> tween) {
        Adopt(tween);
        return tween;
    }

    // --- control by target or id; each returns how many tweens it reached
    int Kill(std::int64_t targetId, const TweenId& id, bool complete = false);
    int Complete(std::int64_t targetId, const TweenId& id);
    int Pause(std::int64_t targetId, const TweenId& id);
    int Play(std::int64_t targetId, const TweenId& id);
    int Restart(std::int64_t targetId, const TweenId& id);
    int Rewind(std::int64_t targetId, const TweenId& id);
    int KillAll(bool complete = false);
    int CompleteAll();
    int PauseAll();
    int PlayAll();
    // Kills every tween without running its callbacks.
    void Clear();
    bool IsTweening(std::int64_t targetId, const TweenId& id) const;
    int TotalActiveTweens() const;
    int TotalPlayingTweens() const;
    std::vector<std::shared_ptr<Tween>> TweensOf(std::int64_t targetId, const TweenId& id) const;

    // Advances the Manual tweens by `dt` game seconds (and `unscaledDt` for
    // tweens independent of time scale).
    void ManualUpdate(double dt, double unscaledDt);

    Engine& engine() const { return m_engine; }
    // Logs a warning unless logBehaviour is ErrorsOnly.
    void Warn(const std::string& message) const;

private:
    friend class Tween;
    friend class Tweener;
    friend class Sequence;
    void Adopt(const std::shared_ptr<Tween>& tween);
    void Run(UpdateType type, double dt, double unscaledDt);
    void Compact();
    // A new tweener of a target's property ends older ones of the same.
    void TakeOver(const Tweener& newer);
    template <class F>
    int ForMatching(std::int64_t targetId, const TweenId& id, F&& fn);

    Engine& m_engine;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<std::shared_ptr<Tween>> m_tweens;  // top-level, in creation order
    int m_running = 0;  // Run depth: removal waits until it is 0
    bool m_dirty = false;
};

}  // namespace ardel::engine::tween
