#pragma once
// The least animation the framework needs: a state machine (Animator) whose
// states can carry behaviours that hear about state changes, and a legacy
// clip player (Animation) with named states.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/component.h"

namespace ardel::engine {

class Animator;

struct AnimatorStateInfo {
    std::string name;
    int shortNameHash = 0;
    float length = 1.0f;         // seconds
    float normalizedTime = 0.0f; // 1.0 per completed loop
    float speed = 1.0f;
    bool loop = false;
    bool IsName(std::string_view n) const { return name == n; }
};

// Attached to a state of a controller; created per animator.
class StateMachineBehaviour : public Object {
public:
    using Object::Object;
    // With the animator's OnEnable / OnDisable.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
};

// Behaviour classes by name, with fields set from the controller description.
class StateMachineBehaviourRegistry {
public:
    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>(const nlohmann::json& fields)>;
    static void Register(std::string name, Factory factory);
    static std::unique_ptr<StateMachineBehaviour> Create(std::string_view name, const nlohmann::json& fields);
};

// States per layer; JSON: {"layers": [{"states": [{"name", "length", "loop",
// "behaviours": [{"type", "fields"}]}], "default": "Idle"}]}
struct AnimatorController {
    struct State {
        std::string name;
        float length = 1.0f;
        bool loop = false;
        std::vector<std::pair<std::string, nlohmann::json>> behaviours;
    };
    struct Layer {
        std::vector<State> states;
        std::string defaultState;
    };
    std::vector<Layer> layers;
    static AnimatorController FromJson(const nlohmann::json& description);
};

class Animator : public Component {
public:
    nlohmann::json controller;  // serialized: the controller description
    float speed = 1.0f;

    void SetController(const AnimatorController& controller);
    // Switches the layer to the named state at once; false for an unknown one.
    bool Play(std::string_view state, int layer = 0);
    const AnimatorStateInfo* GetCurrentAnimatorStateInfo(int layer) const;
    std::size_t layerCount() const { return m_layers.size(); }
    // The behaviours attached to a state, for tests and tools.
    std::vector<StateMachineBehaviour*> GetBehaviours(std::string_view state, int layer = 0) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct StateRuntime {
        AnimatorStateInfo info;
        std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours;
    };
    struct LayerRuntime {
        std::vector<StateRuntime> states;
        int current = -1;
    };
    void Enter(int layer, int state);
    void Exit(int layer);
    std::vector<LayerRuntime> m_layers;
    bool m_built = false;
};

struct AnimationState {
    std::string name;
    float length = 1.0f;
    float time = 0.0f;
    float speed = 1.0f;
    float weight = 1.0f;
    bool enabled = false;
    bool loop = false;
    float normalizedTime() const { return length > 0 ? time / length : 0.0f; }
};

// Legacy clip player: named states, one playing at a time.
class Animation : public Component {
public:
    // serialized: [{"name", "length", "loop"}]
    nlohmann::json clips = nlohmann::json::array();
    bool playAutomatically = false;

    AnimationState* GetState(std::string_view name);
    void AddClip(std::string name, float length, bool loop);
    bool Play(std::string_view name);
    void Stop();
    bool isPlaying() const;

    void Awake() override;
    void Update() override;

private:
    std::vector<AnimationState> m_states;
};

void RegisterAnimationClasses();

}  // namespace ardel::engine
