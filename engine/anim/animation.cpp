#include "engine/anim/animation.h"

#include <cmath>

#include <stdexcept>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"

namespace ardel::engine {

namespace {
std::unordered_map<std::string, StateMachineBehaviourRegistry::Factory>& Factories() {
    static std::unordered_map<std::string, StateMachineBehaviourRegistry::Factory> map;
    return map;
}
int NameHash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return static_cast<int>(h);
}
}  // namespace

void StateMachineBehaviourRegistry::Register(std::string name, Factory factory) {
    Factories()[std::move(name)] = std::move(factory);
}

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view name,
                                                                               const nlohmann::json& fields) {
    auto it = Factories().find(std::string(name));
    if (it == Factories().end()) throw std::invalid_argument("unknown state machine behaviour '" + std::string(name) + "'");
    return it->second(fields);
}

AnimatorController AnimatorController::FromJson(const nlohmann::json& d) {
    AnimatorController c;
    if (d.is_null()) return c;
    if (!d.is_object() || !d.contains("layers") || !d["layers"].is_array()) {
        throw std::invalid_argument("an animator controller is an object with a \"layers\" list");
    }
    for (const auto& l : d["layers"]) {
        Layer layer;
        for (const auto& s : l.value("states", nlohmann::json::array())) {
            State st;
            st.name = s.at("name").get<std::string>();
            st.length = s.value("length", 1.0f);
            st.loop = s.value("loop", false);
            for (const auto& b : s.value("behaviours", nlohmann::json::array())) {
                st.behaviours.emplace_back(b.at("type").get<std::string>(), b.value("fields", nlohmann::json::object()));
            }
            layer.states.push_back(std::move(st));
        }
        layer.defaultState = l.value("default", layer.states.empty() ? std::string() : layer.states.front().name);
        c.layers.push_back(std::move(layer));
    }
    return c;
}

void Animator::SetController(const AnimatorController& c) {
    bool live = isActiveAndEnabled();
    if (live) OnDisable();
    m_layers.clear();
    for (const auto& layer : c.layers) {
        LayerRuntime lr;
        for (const auto& st : layer.states) {
            StateRuntime sr;
            sr.info.name = st.name;
            sr.info.shortNameHash = NameHash(st.name);
            sr.info.length = st.length;
            sr.info.loop = st.loop;
            for (const auto& [type, fields] : st.behaviours) {
                sr.behaviours.push_back(StateMachineBehaviourRegistry::Create(type, fields));
            }
            lr.states.push_back(std::move(sr));
        }
        for (std::size_t i = 0; i < layer.states.size(); ++i) {
            if (layer.states[i].name == layer.defaultState) lr.current = static_cast<int>(i);
        }
        m_layers.push_back(std::move(lr));
    }
    m_built = true;
    if (live) OnEnable();
}

void Animator::Awake() {
    if (!m_built) SetController(AnimatorController::FromJson(controller));
}

void Animator::OnEnable() {
    for (auto& layer : m_layers) {
        for (auto& st : layer.states) {
            for (auto& b : st.behaviours) b->OnEnable();
        }
    }
    for (std::size_t l = 0; l < m_layers.size(); ++l) {
        if (m_layers[l].current >= 0) Enter(static_cast<int>(l), m_layers[l].current);
    }
}

void Animator::OnDisable() {
    for (auto& layer : m_layers) {
        for (auto& st : layer.states) {
            for (auto& b : st.behaviours) b->OnDisable();
        }
    }
}

void Animator::OnDestroy() { m_layers.clear(); }

void Animator::Enter(int layer, int state) {
    auto& lr = m_layers[static_cast<std::size_t>(layer)];
    lr.current = state;
    auto& st = lr.states[static_cast<std::size_t>(state)];
    st.info.normalizedTime = 0;
    for (auto& b : st.behaviours) b->OnStateEnter(*this, st.info, layer);
}

void Animator::Exit(int layer) {
    auto& lr = m_layers[static_cast<std::size_t>(layer)];
    if (lr.current < 0) return;
    auto& st = lr.states[static_cast<std::size_t>(lr.current)];
    AnimatorStateInfo info = st.info;
    for (auto& b : st.behaviours) b->OnStateExit(*this, info, layer);
}

bool Animator::Play(std::string_view state, int layer) {
    if (layer < 0 || static_cast<std::size_t>(layer) >= m_layers.size()) return false;
    auto& lr = m_layers[static_cast<std::size_t>(layer)];
    for (std::size_t i = 0; i < lr.states.size(); ++i) {
        if (lr.states[i].info.name == state) {
            if (isActiveAndEnabled()) Exit(layer);
            if (isActiveAndEnabled()) {
                Enter(layer, static_cast<int>(i));
            } else {
                lr.current = static_cast<int>(i);
            }
            return true;
        }
    }
    return false;
}

const AnimatorStateInfo* Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= m_layers.size()) return nullptr;
    const auto& lr = m_layers[static_cast<std::size_t>(layer)];
    return lr.current < 0 ? nullptr : &lr.states[static_cast<std::size_t>(lr.current)].info;
}

std::vector<StateMachineBehaviour*> Animator::GetBehaviours(std::string_view state, int layer) const {
    std::vector<StateMachineBehaviour*> out;
    if (layer < 0 || static_cast<std::size_t>(layer) >= m_layers.size()) return out;
    for (const auto& st : m_layers[static_cast<std::size_t>(layer)].states) {
        if (st.info.name == state) {
            for (const auto& b : st.behaviours) out.push_back(b.get());
        }
    }
    return out;
}

void Animator::Update() {
    float dt = static_cast<float>(engine().time().deltaTime) * speed;
    for (auto& lr : m_layers) {
        if (lr.current < 0) continue;
        auto& info = lr.states[static_cast<std::size_t>(lr.current)].info;
        if (info.length > 0) info.normalizedTime += dt * info.speed / info.length;
        if (!info.loop && info.normalizedTime > 1.0f) info.normalizedTime = 1.0f;
    }
}

AnimationState* Animation::GetState(std::string_view name) {
    for (auto& s : m_states) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

void Animation::AddClip(std::string name, float length, bool loop) {
    if (auto* s = GetState(name)) {
        s->length = length;
        s->loop = loop;
        return;
    }
    AnimationState s;
    s.name = std::move(name);
    s.length = length;
    s.loop = loop;
    m_states.push_back(std::move(s));
}

void Animation::Awake() {
    for (const auto& c : clips) AddClip(c.at("name").get<std::string>(), c.value("length", 1.0f), c.value("loop", false));
    if (playAutomatically && !m_states.empty()) Play(m_states.front().name);
}

bool Animation::Play(std::string_view name) {
    auto* target = GetState(name);
    if (!target) return false;
    for (auto& s : m_states) s.enabled = false;
    target->enabled = true;
    target->time = 0;
    return true;
}

void Animation::Stop() {
    for (auto& s : m_states) {
        s.enabled = false;
        s.time = 0;
    }
}

bool Animation::isPlaying() const {
    for (const auto& s : m_states) {
        if (s.enabled) return true;
    }
    return false;
}

void Animation::Update() {
    float dt = static_cast<float>(engine().time().deltaTime);
    for (auto& s : m_states) {
        if (!s.enabled) continue;
        s.time += dt * s.speed;
        if (s.time >= s.length) {
            if (s.loop && s.length > 0) {
                // One step, not a loop of subtractions: a tiny length would never end
                // (in float, time - length can equal time).
                s.time = std::fmod(s.time, s.length);
                if (!(s.time >= 0.0f && s.time < s.length)) s.time = 0.0f;
            } else {
                s.time = s.length;
                s.enabled = false;
            }
        }
    }
}

void RegisterAnimationClasses() {
    auto& r = ComponentRegistry::Instance();
    r.Register<Animator>("Animator").Field("controller", &Animator::controller).Field("speed", &Animator::speed);
    r.Register<Animation>("Animation").Field("clips", &Animation::clips).Field("playAutomatically", &Animation::playAutomatically);
}

}  // namespace ardel::engine
