#include "engine/scene/engine.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/base/application.h"
#include "engine/scene/component_registry.h"
#include "engine/base/log.h"

namespace ardel::engine {

namespace {
Engine* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// ---------------------------------------------------------------- component

Component::Component() = default;

Component::~Component() {
    if (m_engine) m_engine->Unregister(*this);
}

Engine& Component::engine() const {
    if (!m_engine) throw std::logic_error("component is not attached to a scene object");
    return *m_engine;
}

void Component::SetUpdateMask(unsigned char mask) {
    if (mask == m_updateMask) return;
    m_updateMask = mask;
    if (m_engine) m_engine->m_phaseListsDirty = true;
}

std::string_view Component::className() const { return m_class ? std::string_view(m_class->fullName) : ""; }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!m_engine || !m_owner) return;
    if (enabled) {
        if (m_owner->activeInHierarchy() && m_awoken && !m_live && !destroy_pending()) {
            m_live = true;
            if (!m_started) m_engine->QueueStart(*this);
            m_engine->Invoke([this] { OnEnable(); });
        }
    } else if (m_live) {
        m_live = false;
        m_engine->Invoke([this] { OnDisable(); });
    }
}

TaskHandle Component::StartTask(FrameTask task, std::string name) {
    return engine().StartTask(*this, std::move(task), std::move(name));
}
void Component::StopTask(std::string_view name) { engine().StopTasks(*this, name); }
void Component::StopTask(const TaskHandle& task) { engine().StopTask(task); }
void Component::StopAllTasks() { engine().StopAllTasks(*this); }

// ---------------------------------------------------------------- engine

namespace {
std::uint64_t g_nextSerial = 1;
}

Engine::Engine(std::unique_ptr<Clock> clock) : m_serial(g_nextSerial++), m_clock(clock ? std::move(clock) : std::make_unique<RealClock>()) {
    if (g_current) throw std::logic_error("an engine is already running");
    g_current = this;
    m_sceneResolver = [](std::string_view name) {
        return Application::contentPath() / "Scenes" / (std::string(name) + ".json");
    };
}

Engine::~Engine() {
    for (auto& task : std::vector(m_tasks)) StopState(task);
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
    m_tasks.clear();
    g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::SetClock(std::unique_ptr<Clock> clock) { m_clock = std::move(clock); }

// Runs engine-called code: counted as a callback (so memory of objects it
// destroys outlives it), and its exceptions are logged, not propagated.
template <class F>
void Engine::Invoke(F&& fn) {
    ++m_callbackDepth;
    try {
        fn();
    } catch (...) {
        Log::Exception(std::current_exception());
    }
    --m_callbackDepth;
}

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
    std::unique_ptr<SceneObject> obj(new SceneObject(*this, std::move(name)));
    SceneObject* raw = obj.get();
    if (parent) {
        raw->m_parent = parent;
        parent->m_children.push_back(std::move(obj));
    } else {
        m_roots.push_back(std::move(obj));
    }
    PropagateActive(*raw);
    return raw;
}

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

void Engine::Destroy(Object* object) {
    if (!object || object->destroyed() || object->destroy_pending()) return;
    if (!dynamic_cast<SceneObject*>(object) && !dynamic_cast<Component*>(object)) return;
    object->MarkDestroyPending();
    m_destroyQueue.emplace_back(object);
}

void Engine::DestroyImmediate(Object* object) {
    if (!object || object->destroyed()) return;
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
    m_graveyard.push_back(Detach(obj));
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
    ResumeAfterUpdate();
    RunLateUpdate();
    RunHooks(FramePhase::UIRebuild);
    RunHooks(FramePhase::GUI);
    ResumeEndOfFrame();
    ProcessDestroyQueue();
    LoadPendingScene();
    m_mainThread.Drain();
    FreeGraveyard();
    CompactTasks();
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

TaskState::~TaskState() {
    if (handle) handle.destroy();
}

std::shared_ptr<TaskState> Engine::StartState(Component& owner, FrameTask task, std::string name) {
    if (owner.destroyed() || owner.destroy_pending() || !owner.m_owner || !owner.m_owner->m_activeInHierarchy) {
        throw std::logic_error("cannot start frame task '" + name + "': object '" +
                               (owner.m_owner ? owner.m_owner->name() : owner.name()) +
                               "' is inactive or destroyed");
    }
    auto h = task.Release();
    if (!h) throw std::invalid_argument("cannot start an empty frame task");
    auto state = std::make_shared<TaskState>();
    state->handle = h;
    state->owner = Handle<Component>(&owner);
    state->ownerId = owner.control().get();
    state->name = std::move(name);
    state->id = m_nextTaskId++;
    h.promise().state = state.get();
    m_tasks.push_back(state);
    return state;
}

TaskHandle Engine::StartTask(Component& owner, FrameTask task, std::string name) {
    auto state = StartState(owner, std::move(task), std::move(name));
    Resume(state);
    return TaskHandle(state);
}

void Engine::Resume(const std::shared_ptr<TaskState>& task) {
    if (task->done || task->running) return;
    task->wait = WaitKind::None;
    task->predicate = nullptr;
    task->awaited.reset();
    task->running = true;
    ++m_callbackDepth;
    task->handle.resume();
    --m_callbackDepth;
    task->running = false;
    if (task->error) {
        auto error = std::exchange(task->error, nullptr);
        Log::Exception(error);
    }
    if (task->stopRequested || task->handle.done()) Finish(task);
}

void Engine::Finish(const std::shared_ptr<TaskState>& task) {
    if (task->done) return;
    task->done = true;
    auto waiters = std::move(task->waiters);
    task->awaited.reset();
    task->predicate = nullptr;
    if (task->handle) {
        // Destroying the frame runs its locals' destructors; keep it inside a callback.
        ++m_callbackDepth;
        auto h = std::exchange(task->handle, {});
        h.destroy();
        --m_callbackDepth;
    }
    for (auto& w : waiters) {
        auto waiter = w.lock();
        if (waiter && !waiter->done && waiter->wait == WaitKind::Task && waiter->awaited == task) Resume(waiter);
    }
}

void Engine::StopState(const std::shared_ptr<TaskState>& task) {
    if (task->done) return;
    if (task->running) {
        task->stopRequested = true;  // finished once it reaches its next wait
        return;
    }
    Finish(task);
}

void Engine::StopTask(const TaskHandle& handle) {
    if (auto state = handle.state()) StopState(state);
}

void Engine::StopTasks(const Component& owner, std::string_view name) {
    for (auto& task : std::vector(m_tasks)) {
        if (task->ownerId == owner.control().get() && task->name == name) StopState(task);
    }
}

void Engine::StopAllTasks(const Component& owner) {
    bool any = false;
    for (auto& task : m_tasks) {
        if (task->ownerId == owner.control().get() && !task->done) any = true;
    }
    if (!any) return;
    for (auto& task : std::vector(m_tasks)) {
        if (task->ownerId == owner.control().get()) StopState(task);
    }
}

std::size_t Engine::taskCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_tasks.begin(), m_tasks.end(), [](const auto& t) { return !t->done; }));
}

void Engine::ResumeAfterUpdate() {
    auto snapshot = m_tasks;
    for (auto& task : snapshot) {
        if (task->done || task->running) continue;
        if (!task->owner) {
            StopState(task);
            continue;
        }
        if (task->waitFrame >= m_time.frameCount) continue;
        bool ready = false;
        switch (task->wait) {
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::Seconds: ready = m_time.time + kTimeEpsilon >= task->until; break;
            case WaitKind::Until:
                try {
                    ready = task->predicate && task->predicate();
                } catch (...) {
                    Log::Exception(std::current_exception());
                    StopState(task);
                }
                break;
            default: break;
        }
        if (ready && !task->done) Resume(task);
    }
}

void Engine::ResumeEndOfFrame() {
    m_inEndOfFrame = true;
    auto snapshot = m_tasks;
    for (auto& task : snapshot) {
        if (task->done || task->running || task->wait != WaitKind::EndOfFrame) continue;
        if (!task->owner) {
            StopState(task);
            continue;
        }
        if (task->waitFrame <= m_time.frameCount) Resume(task);
    }
    m_inEndOfFrame = false;
}

void Engine::CompactTasks() {
    std::erase_if(m_tasks, [](const auto& t) { return t->done; });
}

void ExternalWait::Wake() {
    auto state = m_state.lock();
    m_state.reset();
    Engine* engine = Engine::CurrentOrNull();
    if (!state || !engine || state->done || state->wait != WaitKind::External) return;
    engine->Resume(state);
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(wait::Seconds w) {
    auto& engine = Engine::Current();
    state->wait = WaitKind::Seconds;
    state->waitFrame = engine.m_time.frameCount;
    state->until = engine.m_time.time + w.seconds;
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(wait::NextFrame) {
    state->wait = WaitKind::NextFrame;
    state->waitFrame = Engine::Current().m_time.frameCount;
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(wait::EndOfFrame) {
    auto& engine = Engine::Current();
    state->wait = WaitKind::EndOfFrame;
    // Asked for during the end-of-frame pass itself: that is the next frame's end.
    state->waitFrame = engine.m_time.frameCount + (engine.m_inEndOfFrame || !engine.m_inTick ? 1 : 0);
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(wait::Until w) {
    if (!w.predicate) return {state, true};
    state->wait = WaitKind::Until;
    state->waitFrame = Engine::Current().m_time.frameCount;
    state->predicate = std::move(w.predicate);
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(const TaskHandle& other) {
    auto target = other.state();
    if (!target || target->done || target.get() == state) return {state, true};
    auto& engine = Engine::Current();
    state->wait = WaitKind::Task;
    state->awaited = target;
    for (auto& t : engine.m_tasks) {
        if (t.get() == state) {
            target->waiters.push_back(t);
            break;
        }
    }
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(ExternalWait& external) {
    auto& engine = Engine::Current();
    for (auto& t : engine.m_tasks) {
        if (t.get() == state) {
            external.m_state = t;
            break;
        }
    }
    state->wait = WaitKind::External;
    state->waitFrame = engine.m_time.frameCount;
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(FrameTask&& child) {
    auto& engine = Engine::Current();
    Component* owner = state->owner.get();
    if (!owner) return {state, true};
    auto childState = engine.StartState(*owner, std::move(child), state->name);
    engine.Resume(childState);
    return await_transform(TaskHandle(childState));
}

// ---------------------------------------------------------------- scenes

nlohmann::json ReadJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(file.string() + ": cannot open file");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Turn the byte offset into a line and a column.
        std::size_t offset = e.byte == 0 ? 0 : std::min<std::size_t>(e.byte - 1, text.size());
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < offset; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        auto pos = what.find("parse error");
        if (pos != std::string::npos) what = what.substr(pos);
        throw SceneError(file.string() + ":" + std::to_string(line) + ":" + std::to_string(column) +
                         ": malformed JSON: " + what);
    } catch (const nlohmann::json::exception& e) {
        // A number too large for any field, say: the parser gives no position for these.
        throw SceneError(file.string() + ": malformed JSON: " + e.what());
    }
}

namespace {
[[noreturn]] void Bad(std::string_view source, const std::string& where, const std::string& what) {
    throw SceneError(std::string(source) + ": " + (where.empty() ? "" : "object '" + where + "': ") + what);
}
}  // namespace

std::unique_ptr<SceneObject> Engine::Build(const nlohmann::json& desc, std::string_view source,
                                           const std::string& parentPath, bool& active, int depth) {
    if (!desc.is_object()) Bad(source, parentPath, "an object must be a JSON object");
    // Objects nest by recursion here: a limit keeps a hostile file from exhausting the stack.
    if (depth > s_maxObjectDepth) {
        Bad(source, parentPath, "objects nest deeper than " + std::to_string(s_maxObjectDepth) + " levels");
    }
    if (!desc.contains("name") || !desc["name"].is_string()) Bad(source, parentPath, "an object needs a \"name\" text");
    std::string name = desc["name"].get<std::string>();
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    for (const auto& [key, value] : desc.items()) {
        if (key != "name" && key != "active" && key != "components" && key != "children" && key != "surviveSceneLoad") {
            Bad(source, path, "unknown key \"" + key + "\"");
        }
        (void)value;
    }
    active = true;
    if (desc.contains("active")) {
        if (!desc["active"].is_boolean()) Bad(source, path, "\"active\" must be true or false");
        active = desc["active"].get<bool>();
    }
    std::unique_ptr<SceneObject> obj(new SceneObject(*this, name));
    obj->m_detached = true;
    obj->m_activeSelf = false;
    if (desc.contains("surviveSceneLoad")) {
        if (!desc["surviveSceneLoad"].is_boolean()) Bad(source, path, "\"surviveSceneLoad\" must be true or false");
        obj->m_surviveSceneLoad = desc["surviveSceneLoad"].get<bool>();
    }
    if (desc.contains("components")) {
        const auto& comps = desc["components"];
        if (!comps.is_array()) Bad(source, path, "\"components\" must be a list");
        for (const auto& cd : comps) {
            if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string()) {
                Bad(source, path, "a component needs a \"type\" text");
            }
            std::string type = cd["type"].get<std::string>();
            const auto* cls = ComponentRegistry::Instance().Find(type);
            if (!cls) Bad(source, path, "unknown component class '" + type + "'");
            if (!cls->create) Bad(source, path, "component class '" + type + "' cannot be instantiated");
            static const nlohmann::json kNoFields = nlohmann::json::object();
            const auto& fields = cd.contains("fields") ? cd["fields"] : kNoFields;
            if (!fields.is_object()) Bad(source, path, "\"fields\" of '" + type + "' must be an object");
            Component* c = nullptr;
            try {
                c = obj->AddComponent(*cls, fields);
            } catch (const std::invalid_argument& e) {
                Bad(source, path, e.what());
            } catch (const std::out_of_range& e) {
                Bad(source, path, e.what());
            } catch (const nlohmann::json::exception& e) {
                Bad(source, path, std::string("fields of '") + type + "': " + e.what());
            }
            if (cd.contains("enabled")) {
                if (!cd["enabled"].is_boolean()) Bad(source, path, "\"enabled\" must be true or false");
                if (c) c->m_enabled = cd["enabled"].get<bool>();
            }
        }
    }
    if (desc.contains("children")) {
        const auto& kids = desc["children"];
        if (!kids.is_array()) Bad(source, path, "\"children\" must be a list");
        for (const auto& kd : kids) {
            bool childActive = true;
            auto child = Build(kd, source, path, childActive, depth + 1);
            child->m_detached = false;
            child->m_activeSelf = childActive;
            child->m_parent = obj.get();
            obj->m_children.push_back(std::move(child));
        }
    }
    return obj;
}

SceneObject* Engine::Instantiate(const nlohmann::json& description, SceneObject* parent, std::string_view sourceName) {
    if (parent && (parent->destroyed() || parent->m_dying)) throw std::logic_error("cannot instantiate under a destroyed object");
    bool active = true;
    auto obj = Build(description, sourceName, parent ? parent->path() : std::string(), active);
    SceneObject* raw = obj.get();
    obj->m_detached = false;
    if (parent) {
        obj->m_parent = parent;
        parent->m_children.push_back(std::move(obj));
    } else {
        m_roots.push_back(std::move(obj));
    }
    Handle<SceneObject> h(raw);
    raw->m_activeSelf = active;
    PropagateActive(*raw);
    return h.get();
}

void Engine::SetSceneResolver(std::function<std::filesystem::path(std::string_view)> resolver) {
    m_sceneResolver = std::move(resolver);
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

void Engine::LoadSceneNow(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) throw SceneError(file.string() + ": no such scene file");
    auto scene = ReadJsonFile(file);
    LoadSceneNow(scene, file.stem().string(), file.string());
}

void Engine::LoadSceneNow(const nlohmann::json& scene, std::string sceneName, std::string sourceName) {
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        throw SceneError(sourceName + ": a scene is a JSON object with an \"objects\" list");
    }
    // Build the whole new scene before touching the old one, so a bad file leaves it as it was.
    std::vector<std::pair<std::unique_ptr<SceneObject>, bool>> built;
    for (const auto& desc : scene["objects"]) {
        bool active = true;
        auto obj = Build(desc, sourceName, "", active);
        built.emplace_back(std::move(obj), active);
    }
    std::vector<Handle<SceneObject>> old;
    for (auto& r : m_roots) {
        if (!r->m_surviveSceneLoad) old.emplace_back(r.get());
    }
    for (auto& h : old) {
        if (SceneObject* o = h.get(); o && !o->m_dying) DestroyNow(*o);
    }
    m_sceneName = std::move(sceneName);
    std::vector<std::pair<Handle<SceneObject>, bool>> added;
    for (auto& [obj, active] : built) {
        added.emplace_back(obj.get(), active);
        obj->m_detached = false;
        m_roots.push_back(std::move(obj));
    }
    for (auto& [h, active] : added) {
        if (SceneObject* o = h.get()) {
            o->m_activeSelf = active;
            PropagateActive(*o);
        }
    }
    FreeGraveyard();
}

}  // namespace ardel::engine
