#include "engine/scene/engine.h"

#include "engine/scene/transform.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/application.h"
#include "engine/base/log.h"

namespace ardel::engine {

namespace {
Engine* g_current = nullptr;
}  // namespace

// ---------------------------------------------------------------- lifecycle

namespace {
std::uint64_t g_nextSerial = 1;
}

Engine::Engine(std::unique_ptr<Clock> clock)
    : m_serial(g_nextSerial++),
      m_clock(clock ? std::move(clock) : std::make_unique<RealClock>()),
      m_tasks(m_time, m_inTick, m_callbackDepth) {
    if (g_current) throw std::logic_error("an engine is already running");
    g_current = this;
    m_sceneResolver = [](std::string_view name) {
        return Application::contentPath() / "Scenes" / (std::string(name) + ".json");
    };
}

Engine::~Engine() {
    m_tasks.StopEvery();
    // Tear the scene down with the usual callbacks, last root first.
    while (!m_roots.empty()) {
        SceneObject& obj = *m_roots.back();
        if (obj.m_dying) {
            m_graveyard.push_back(std::move(m_roots.back()));
            m_roots.pop_back();
            continue;
        }
        DestroyNow(obj);
    }
    m_callbackDepth = 0;
    FreeGraveyard();
    m_tasks.Clear();
    g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::SetClock(std::unique_ptr<Clock> clock) { m_clock = std::move(clock); }

void Engine::ReportCallbackError(std::exception_ptr error) { Log::Exception(error); }

void Engine::Register(Component& c) {
    c.m_slot = m_updateList.size();
    m_updateList.push_back(&c);
    m_phaseListsDirty = true;
}

void Engine::QueueStart(Component& c) { m_startQueue.emplace_back(&c); }

void Engine::RebuildPhaseLists() {
    if (!m_phaseListsDirty || m_iterating > 0) return;
    m_fixedList.clear();
    m_frameList.clear();
    m_lateList.clear();
    for (Component* c : m_updateList) {
        if (!c) continue;
        if (c->m_updateMask & Component::kFixedUpdate) m_fixedList.push_back(c);
        if (c->m_updateMask & Component::kUpdate) m_frameList.push_back(c);
        if (c->m_updateMask & Component::kLateUpdate) m_lateList.push_back(c);
    }
    m_phaseListsDirty = false;
}

void Engine::Unregister(Component& c) {
    if (c.m_slot < m_updateList.size() && m_updateList[c.m_slot] == &c) {
        m_updateList[c.m_slot] = nullptr;
        ++m_holes;
    }
    c.m_slot = static_cast<std::size_t>(-1);
    m_phaseListsDirty = true;
}

void Engine::CompactUpdateList() {
    if (m_iterating > 0 || m_holes == 0) return;
    std::size_t out = 0;
    for (Component* c : m_updateList) {
        if (!c) continue;
        c->m_slot = out;
        m_updateList[out++] = c;
    }
    m_updateList.resize(out);
    m_holes = 0;
}

void Engine::ActivateComponent(Component& c) {
    Handle<Component> alive(&c);
    if (!c.m_awoken) {
        c.m_awoken = true;
        Invoke([&] { c.Awake(); });
        if (!alive) return;
    }
    if (c.m_enabled && !c.m_live && !c.destroy_pending() && c.m_owner->m_activeInHierarchy) {
        c.m_live = true;
        if (!c.m_started) QueueStart(c);
        Invoke([&] { c.OnEnable(); });
    }
}

void Engine::DeactivateComponent(Component& c, bool stopTasks) {
    Handle<Component> alive(&c);
    if (c.m_live) {
        c.m_live = false;
        Invoke([&] { c.OnDisable(); });
    }
    if (stopTasks && alive) StopAllTasks(c);
}

void Engine::PropagateActive(SceneObject& obj) {
    bool parentActive = obj.m_parent ? obj.m_parent->m_activeInHierarchy : !obj.m_detached;
    bool now = parentActive && obj.m_activeSelf && !obj.m_dying;
    if (now == obj.m_activeInHierarchy) return;
    obj.m_activeInHierarchy = now;
    BumpHierarchy();
    Handle<SceneObject> self(&obj);
    std::vector<Handle<Component>> comps;
    comps.reserve(obj.m_components.size());
    for (auto& c : obj.m_components) comps.emplace_back(c.get());
    for (auto& h : comps) {
        // A callback may have flipped the object back or destroyed things.
        if (!self || obj.m_activeInHierarchy != now) return;
        Component* c = h.get();
        if (!c || c->m_owner != &obj) continue;
        if (now) {
            ActivateComponent(*c);
        } else {
            DeactivateComponent(*c, true);
        }
    }
    if (!self || obj.m_activeInHierarchy != now) return;
    std::vector<Handle<SceneObject>> kids;
    kids.reserve(obj.m_children.size());
    for (auto& child : obj.m_children) kids.emplace_back(child.get());
    for (auto& h : kids) {
        if (SceneObject* child = h.get(); child && child->m_parent == &obj) PropagateActive(*child);
    }
}

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
    if (parent && (parent->destroyed() || parent->m_dying)) {
        throw std::logic_error("cannot create '" + name + "' under destroyed object '" + parent->name() + "'");
    }
    // Walks over the tree recurse by its depth, so it is bounded however the tree is built.
    if (parent && parent->depth() >= maxObjectDepth()) {
        throw std::invalid_argument("cannot create '" + name + "' under '" + parent->name() +
                                    "': objects would nest deeper than " + std::to_string(maxObjectDepth()) +
                                    " levels");
    }
    std::unique_ptr<SceneObject> obj(new SceneObject(*this, std::move(name)));
    SceneObject* raw = obj.get();
    if (parent) {
        raw->m_parent = parent;
        parent->m_children.push_back(std::move(obj));
    } else {
        m_roots.push_back(std::move(obj));
    }
    Handle<SceneObject> h(raw);
    PropagateActive(*raw);
    if (parent && h) parent->NotifyChildrenChanged();
    return h.get();
}

void Engine::MoveRoot(SceneObject& obj, std::size_t index) {
    auto it = std::find_if(m_roots.begin(), m_roots.end(), [&](const auto& p) { return p.get() == &obj; });
    if (it == m_roots.end()) return;
    auto owned = std::move(*it);
    m_roots.erase(it);
    const std::size_t at = std::min(index, m_roots.size());
    m_roots.insert(m_roots.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
    BumpHierarchy();
}

void Engine::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        throw std::invalid_argument("screen size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is outside 1x1..16384x16384");
    }
    m_screenWidth = width;
    m_screenHeight = height;
}

void Engine::Retire(std::unique_ptr<Object> object) { m_graveyard.push_back(std::move(object)); }

void Engine::AttachRoot(std::unique_ptr<SceneObject> obj) {
    obj->m_parent = nullptr;
    obj->m_detached = false;
    m_roots.push_back(std::move(obj));
}

std::unique_ptr<SceneObject> Engine::Detach(SceneObject& obj) {
    auto& list = obj.m_parent ? obj.m_parent->m_children : m_roots;
    // From the back: teardown and most removals take the newest objects first.
    auto rit = std::find_if(list.rbegin(), list.rend(), [&](const auto& p) { return p.get() == &obj; });
    if (rit == list.rend()) throw std::logic_error("object '" + obj.name() + "' is not in the scene");
    auto it = std::next(rit).base();
    auto out = std::move(*it);
    list.erase(it);
    obj.m_parent = nullptr;
    return out;
}

std::vector<SceneObject*> Engine::roots() const {
    std::vector<SceneObject*> out;
    for (const auto& r : m_roots) {
        if (!r->destroyed()) out.push_back(r.get());
    }
    return out;
}

SceneObject* Engine::Find(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) {
        auto slash = name.find('/');
        auto first = name.substr(0, slash);
        for (const auto& r : m_roots) {
            if (r->name() == first && r->m_activeInHierarchy) {
                SceneObject* found = r->Find(name.substr(slash + 1));
                if (found && found->m_activeInHierarchy) return found;
            }
        }
        return nullptr;
    }
    SceneObject* found = nullptr;
    for (const auto& r : m_roots) {
        r->Walk(false, [&](const SceneObject& obj) {
            if (!found && !obj.destroyed() && obj.name() == name) found = const_cast<SceneObject*>(&obj);
        });
        if (found) break;
    }
    return found;
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    object->root()->m_surviveSceneLoad = true;
}

namespace {
void RefuseTransform(Object* object) {
    if (auto* t = dynamic_cast<Transform*>(object); t && t->sceneObject() && &t->sceneObject()->transform() == t) {
        throw std::logic_error("the transform of '" + t->sceneObject()->name() +
                               "' goes only with its object: destroy the object instead");
    }
}
}  // namespace

void Engine::Destroy(Object* object) {
    if (!object || object->destroyed() || object->destroy_pending()) return;
    if (!dynamic_cast<SceneObject*>(object) && !dynamic_cast<Component*>(object)) return;
    RefuseTransform(object);
    object->MarkDestroyPending();
    m_destroyQueue.emplace_back(object);
}

void Engine::DestroyImmediate(Object* object) {
    if (!object || object->destroyed()) return;
    RefuseTransform(object);
    if (auto* obj = dynamic_cast<SceneObject*>(object)) {
        if (obj->m_dying) return;
        DestroyNow(*obj);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyNow(*c);
    }
    FreeGraveyard();
}

void Engine::DestroyNow(Component& c) {
    if (c.destroyed()) return;
    Handle<Component> alive(&c);
    c.MarkDestroyPending();
    DeactivateComponent(c, true);
    if (!alive) return;
    if (c.m_awoken) Invoke([&] { c.OnDestroy(); });
    if (!alive) return;
    StopAllTasks(c);
    Unregister(c);
    c.MarkDestroyed();
    SceneObject* owner = c.m_owner;
    auto& list = owner->m_components;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        m_graveyard.push_back(std::move(*it));
        list.erase(it);
    }
}

void Engine::DestroyNow(SceneObject& obj) {
    if (obj.destroyed() || obj.m_dying) return;
    BumpHierarchy();
    Handle<SceneObject> self(&obj);
    // Mark the whole subtree first so callbacks cannot revive or extend it.
    std::vector<Handle<SceneObject>> subtree;
    obj.Walk(true, [&](const SceneObject& o) {
        auto& m = const_cast<SceneObject&>(o);
        m.MarkDestroyPending();
        m.m_dying = true;
        subtree.emplace_back(&m);
    });
    // OnDisable for whatever was live, parent first.
    for (auto& h : subtree) {
        SceneObject* o = h.get();
        if (!o) continue;
        bool wasActive = o->m_activeInHierarchy;
        o->m_activeInHierarchy = false;
        if (!wasActive) continue;
        std::vector<Handle<Component>> comps;
        for (auto& c : o->m_components) comps.emplace_back(c.get());
        for (auto& hc : comps) {
            if (Component* c = hc.get()) DeactivateComponent(*c, true);
        }
    }
    // OnDestroy, parent first, then the handles go empty.
    for (auto& h : subtree) {
        SceneObject* o = h.get();
        if (!o) continue;
        std::vector<Handle<Component>> comps;
        for (auto& c : o->m_components) comps.emplace_back(c.get());
        for (auto& hc : comps) {
            Component* c = hc.get();
            if (!c) continue;
            c->MarkDestroyPending();
            StopAllTasks(*c);
            if (c->m_awoken) Invoke([&] { c->OnDestroy(); });
            if (Component* still = hc.get()) {
                StopAllTasks(*still);
                Unregister(*still);
                still->MarkDestroyed();
            }
        }
    }
    for (auto& h : subtree) {
        if (SceneObject* o = h.get()) {
            for (auto& c : o->m_components) {
                Unregister(*c);
                c->MarkDestroyed();
            }
            o->MarkDestroyed();
        }
    }
    if (obj.m_detached) return;  // a root under construction; its owner frees it
    SceneObject* parent = obj.m_parent;
    m_graveyard.push_back(Detach(obj));
    if (parent) parent->NotifyChildrenChanged();
}

void Engine::FreeGraveyard() {
    if (m_callbackDepth > 0) return;
    while (!m_graveyard.empty()) {
        auto dead = std::move(m_graveyard);
        dead.clear();
    }
    CompactUpdateList();
}

void Engine::ProcessDestroyQueue() {
    while (!m_destroyQueue.empty()) {
        auto batch = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (auto& h : batch) {
            Object* o = h.get();
            if (!o) continue;
            if (auto* obj = dynamic_cast<SceneObject*>(o)) {
                DestroyNow(*obj);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyNow(*c);
            }
        }
    }
}

// ---------------------------------------------------------------- frame loop

std::uint64_t Engine::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    std::uint64_t id = m_nextHookId++;
    m_hooks.push_back({id, phase, std::move(hook)});
    return id;
}

void Engine::RemoveFrameHook(std::uint64_t id) {
    for (auto& h : m_hooks) {
        if (h.id == id) h.fn = nullptr;
    }
}

void Engine::RunHooks(FramePhase phase) {
    std::size_t n = m_hooks.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (m_hooks[i].phase != phase || !m_hooks[i].fn) continue;
        auto fn = m_hooks[i].fn;  // the hook may add or remove hooks
        Invoke(fn);
    }
    std::erase_if(m_hooks, [](const Hook& h) { return !h.fn; });
}

// Start for every component that became live before this frame's pass,
// just before its first FixedUpdate or Update.
void Engine::RunStarts() {
    if (m_startQueue.empty()) return;
    auto batch = std::move(m_startQueue);
    m_startQueue.clear();
    for (auto& h : batch) {
        Component* c = h.get();
        if (!c || !c->m_live || c->m_started) continue;
        c->m_started = true;
        Invoke([&] { c->Start(); });
    }
}

template <class F>
void Engine::Walk(std::vector<Component*>& list, F&& call) {
    RebuildPhaseLists();
    std::size_t n = list.size();
    ++m_iterating;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // Removed, disabled or not started yet (added during this frame).
        if (c->m_slot == static_cast<std::size_t>(-1) || !c->m_live || !c->m_started) continue;
        Invoke([&] { call(*c); });
    }
    --m_iterating;
}

void Engine::RunFixedSteps() {
    const double step = m_time.fixedDeltaTime;
    while (m_time.fixedTime + step <= m_time.time + kTimeEpsilon) {
        m_time.fixedTime += step;
        Walk(m_fixedList, [](Component& c) { c.FixedUpdate(); });
        RunHooks(FramePhase::FixedStep);
    }
}

void Engine::RunUpdate() { Walk(m_frameList, [](Component& c) { c.Update(); }); }

void Engine::RunLateUpdate() { Walk(m_lateList, [](Component& c) { c.LateUpdate(); }); }

void Engine::Tick() {
    if (m_inTick) throw std::logic_error("Tick() called from inside a frame");
    m_inTick = true;
    struct EndOfTick {
        bool& flag;
        ~EndOfTick() { flag = false; }
    } endOfTick{m_inTick};
    double dt = std::max(0.0, m_clock->NextFrameDelta());
    m_time.frameCount += 1;
    m_time.unscaledDeltaTime = dt;
    m_time.unscaledTime += dt;
    m_time.deltaTime = std::min(dt, m_time.maximumDeltaTime) * m_time.timeScale;
    m_time.time += m_time.deltaTime;

    RunHooks(FramePhase::Input);
    RunStarts();
    RunFixedSteps();
    RunUpdate();
    RunHooks(FramePhase::AfterUpdate);
    m_tasks.ResumeAfterUpdate();
    RunLateUpdate();
    RunHooks(FramePhase::UIRebuild);
    RunHooks(FramePhase::GUI);
    m_tasks.ResumeEndOfFrame();
    ProcessDestroyQueue();
    LoadPendingScene();
    m_mainThread.Drain();
    FreeGraveyard();
    m_tasks.Compact();
    // Counts of errors that repeat (printed once) come out once a second.
    Log::ReportRepeats();
}

void Engine::SetApplicationPaused(bool paused) {
    std::size_t n = m_updateList.size();
    ++m_iterating;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = m_updateList[i];
        if (!c || !c->m_live) continue;
        Invoke([&] { c->OnApplicationPause(paused); });
    }
    --m_iterating;
    FreeGraveyard();
}

// ---------------------------------------------------------------- frame tasks

TaskHandle Engine::StartTask(Component& owner, FrameTask task, std::string name) {
    return m_tasks.Start(owner, std::move(task), std::move(name));
}

void Engine::StopTask(const TaskHandle& task) {
    if (auto state = task.state()) m_tasks.Stop(state);
}

void Engine::StopTasks(const Component& owner, std::string_view name) { m_tasks.StopNamed(owner, name); }

void Engine::StopAllTasks(const Component& owner) { m_tasks.StopAll(owner); }

std::size_t Engine::taskCount() const { return m_tasks.count(); }

// ---------------------------------------------------------------- scenes

void Engine::SetSceneResolver(std::function<std::filesystem::path(std::string_view)> resolver) {
    m_sceneResolver = std::move(resolver);
}

void Engine::LoadSceneNow(const std::filesystem::path& file) { SceneLoader(*this).LoadNow(file); }

void Engine::LoadSceneNow(const nlohmann::json& scene, std::string sceneName, std::string sourceName) {
    SceneLoader(*this).LoadNow(scene, std::move(sceneName), std::move(sourceName));
}

SceneObject* Engine::Instantiate(const nlohmann::json& description, SceneObject* parent, std::string_view sourceName) {
    return SceneLoader(*this).Instantiate(description, parent, sourceName);
}

void Engine::LoadScene(std::string name) {
    m_pendingScene = std::move(name);
    m_hasPendingScene = true;
}

void Engine::LoadPendingScene() {
    if (!m_hasPendingScene) return;
    m_hasPendingScene = false;
    std::string name = std::move(m_pendingScene);
    try {
        LoadSceneNow(m_sceneResolver(name));
    } catch (const std::exception& e) {
        Log::Error("Scene '" + name + "' couldn't be loaded: " + e.what());
    }
}

}  // namespace ardel::engine
