#pragma once
// The engine: the scene, the frame loop, deferred destruction and the
// main-thread queue; it drives the frame-task scheduler (engine/tasks/) and
// the scene loader (scene_loader.h). One engine runs at a time;
// Engine::Current() reaches it from framework code.
//
// One Tick() is one frame: input hooks, fixed steps (FixedUpdate, then the
// fixed-step hooks), Update,
// task resumes, LateUpdate, UI rebuild hooks, GUI hooks, end-of-frame task
// resumes, deferred destruction, a pending scene load, main-thread work.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/main_thread_queue.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/tasks/frame_task.h"
#include "engine/tasks/scheduler.h"

namespace ardel::engine {

// Hook points of a frame: AfterUpdate runs right after the components' Update;
// FixedStep after each fixed step's FixedUpdate (none, one or several a frame).
enum class FramePhase { Input, FixedStep, AfterUpdate, UIRebuild, GUI };

class Engine {
public:
    // Without a clock the engine runs on real time.
    explicit Engine(std::unique_ptr<Clock> clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; throws std::logic_error when there is none.
    static Engine& Current();
    static Engine* CurrentOrNull();
    // Distinguishes engines over the life of the process.
    std::uint64_t serial() const { return m_serial; }

    // --- frame loop
    void Tick();
    const Time& time() const { return m_time; }
    void SetTimeScale(double scale) { m_time.timeScale = scale; }
    void SetClock(std::unique_ptr<Clock> clock);
    Clock& clock() { return *m_clock; }
    MainThreadQueue& mainThread() { return m_mainThread; }
    bool inFrame() const { return m_inTick; }
    std::uint64_t AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(std::uint64_t id);
    // OnApplicationPause(paused) to every live component.
    void SetApplicationPaused(bool paused);
    // Asks whoever runs the frames to stop after this frame, with an exit code.
    void RequestQuit(int exitCode = 0) {
        m_quitRequested = true;
        m_exitCode = exitCode;
    }
    bool quitRequested() const { return m_quitRequested; }
    int exitCode() const { return m_exitCode; }

    // --- objects
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    std::vector<SceneObject*> roots() const;
    // First object active in the hierarchy with that name, searching the whole
    // scene depth-first; a name with "/" is a path from a root.
    SceneObject* Find(std::string_view name) const;
    // Carried out at the end of the frame; until then lookups still find it.
    void Destroy(Object* object);
    // Carried out at once, inside the call.
    void DestroyImmediate(Object* object);
    // Changes whenever the tree's shape or activity does (objects created,
    // destroyed, reparented, reordered, activated, deactivated), so caches
    // of walks over the tree (a canvas's drawing order) know when to redo them.
    std::uint64_t hierarchyVersion() const { return m_hierarchyVersion; }
    void BumpHierarchy() { ++m_hierarchyVersion; }
    // Screen size in pixels (default 1280x720): what canvases cover.
    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    void SetScreenSize(int width, int height);

    // Per-engine services of other facilities (the UI system, input),
    // made on first use and destroyed after the scene, with the engine.
    template <class T>
    T& Service() {
        for (auto& s : m_services) {
            if (s.type == &typeid(T)) return *static_cast<T*>(s.ptr.get());
        }
        auto owned = std::shared_ptr<T>(new T(*this));
        T& out = *owned;
        m_services.push_back({&typeid(T), std::shared_ptr<void>(owned)});
        return out;
    }
    template <class T>
    T* FindService() {
        for (auto& s : m_services) {
            if (s.type == &typeid(T)) return static_cast<T*>(s.ptr.get());
        }
        return nullptr;
    }
    // Marks the object's root to be kept when another scene loads.
    void DontDestroyOnLoad(SceneObject* object);

    // --- scenes and templates (JSON; see docs/architecture.md for the format)
    // Finds a scene file by name; the default looks for "<content>/Scenes/<name>.json".
    void SetSceneResolver(std::function<std::filesystem::path(std::string_view name)> resolver);
    // Replaces the scene at the end of the current frame.
    void LoadScene(std::string name);
    // Replaces the scene now; throws SceneError for a bad file and keeps the old scene then.
    void LoadSceneNow(const std::filesystem::path& file);
    void LoadSceneNow(const nlohmann::json& scene, std::string sceneName, std::string sourceName);
    // How deep objects may nest (default 256), however the tree is built:
    // deeper is a SceneError for a scene or template, and std::invalid_argument
    // for CreateObject and SetParent. Every walk over the tree may recurse
    // that deep and no deeper.
    static void SetMaxObjectDepth(int depth) { SceneLoader::SetMaxObjectDepth(depth); }
    static int maxObjectDepth() { return SceneLoader::maxObjectDepth(); }
    const std::string& activeSceneName() const { return m_sceneName; }
    // Builds an object tree from a template description; Awake runs for it
    // (when its parent is active) before the call returns.
    SceneObject* Instantiate(const nlohmann::json& description, SceneObject* parent = nullptr,
                             std::string_view sourceName = "template");

    // --- frame tasks (Component::StartTask is the usual way in; TaskScheduler does the work)
    TaskHandle StartTask(Component& owner, FrameTask task, std::string name);
    void StopTask(const TaskHandle& task);
    void StopTasks(const Component& owner, std::string_view name);
    void StopAllTasks(const Component& owner);
    std::size_t taskCount() const;

private:
    // Each keeps its part of the scene in step with the update lists and the
    // active flags held here.
    friend class Component;
    friend class SceneObject;
    friend class SceneLoader;
    friend class UiSystem;  // runs layout and rebuild callbacks as engine callbacks
    friend class Physics2D;  // delivers trigger notices as engine callbacks

    struct Hook {
        std::uint64_t id;
        FramePhase phase;
        std::function<void()> fn;
    };

    // Runs engine-called code: counted as a callback (so memory of objects it
    // destroys outlives it), and its exceptions are logged, not propagated.
    template <class F>
    void Invoke(F&& fn) {
        ++m_callbackDepth;
        try {
            fn();
        } catch (...) {
            ReportCallbackError(std::current_exception());
        }
        --m_callbackDepth;
    }
    static void ReportCallbackError(std::exception_ptr error);
    void Register(Component& c);
    void Unregister(Component& c);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c, bool stopTasks);
    void PropagateActive(SceneObject& obj);
    void DestroyNow(SceneObject& obj);
    void DestroyNow(Component& c);
    void FreeGraveyard();
    void CompactUpdateList();
    void RunHooks(FramePhase phase);
    void QueueStart(Component& c);
    void RebuildPhaseLists();
    void RunStarts();
    template <class F>
    void Walk(std::vector<Component*>& list, F&& call);
    void RunFixedSteps();
    void RunUpdate();
    void RunLateUpdate();
    void ProcessDestroyQueue();
    void LoadPendingScene();
    void AttachRoot(std::unique_ptr<SceneObject> obj);
    void MoveRoot(SceneObject& obj, std::size_t index);
    // Memory of a component taken out of the scene, freed when no callback runs.
    void Retire(std::unique_ptr<Object> object);
    std::unique_ptr<SceneObject> Detach(SceneObject& obj);

    struct ServiceSlot {
        const std::type_info* type;
        std::shared_ptr<void> ptr;
    };
    // First member: destroyed last, after the scene that uses the services.
    std::vector<ServiceSlot> m_services;
    std::uint64_t m_hierarchyVersion = 1;
    int m_screenWidth = 1280, m_screenHeight = 720;
    std::uint64_t m_serial;
    std::unique_ptr<Clock> m_clock;
    Time m_time;
    MainThreadQueue m_mainThread;
    std::vector<std::unique_ptr<SceneObject>> m_roots;
    std::vector<Component*> m_updateList;  // creation order; nullptr holes until compaction
    std::size_t m_holes = 0;
    // Per-phase walks: only the components whose update mask asks for the
    // phase, in creation order; rebuilt when membership or a mask changes.
    std::vector<Component*> m_fixedList, m_frameList, m_lateList;
    bool m_phaseListsDirty = true;
    std::vector<Handle<Component>> m_startQueue;
    int m_iterating = 0;      // update-list walks in progress
    int m_callbackDepth = 0;  // lifecycle callbacks and task bodies on the stack
    std::vector<std::unique_ptr<Object>> m_graveyard;
    std::vector<Handle<Object>> m_destroyQueue;
    std::vector<Hook> m_hooks;
    std::uint64_t m_nextHookId = 1;
    bool m_inTick = false;
    bool m_quitRequested = false;
    int m_exitCode = 0;
    std::string m_sceneName;
    std::string m_pendingScene;
    bool m_hasPendingScene = false;
    std::function<std::filesystem::path(std::string_view)> m_sceneResolver;
    TaskScheduler m_tasks;  // after what it refers to: the time, the frame flag, the callback depth
};

}  // namespace ardel::engine
