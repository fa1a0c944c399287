#pragma once
// Components: the units of behaviour attached to scene objects. The engine
// calls their lifecycle functions; the rules are in docs/architecture.md.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/tasks/frame_task.h"
#include "engine/scene/object.h"

namespace ardel::engine {

class Engine;
class SceneObject;
class Transform;
struct ComponentClass;

class Collider2D;

class Component : public Object {
public:
    Component();
    ~Component() override;

    SceneObject* sceneObject() const { return m_owner; }
    Engine& engine() const;
    // The owner's transform (its rect node on UI objects).
    Transform& transform() const;
    const ComponentClass* componentClass() const { return m_class; }
    // The registered full class name, or empty for unregistered classes.
    std::string_view className() const;

    bool enabled() const { return m_enabled; }
    // Disabling calls OnDisable (when it was live); frame tasks keep running.
    void SetEnabled(bool enabled);
    // Between OnEnable and OnDisable: enabled, awake, on an object active in the hierarchy.
    bool isActiveAndEnabled() const { return m_live; }
    bool awoken() const { return m_awoken; }
    bool started() const { return m_started; }

    // Frame tasks owned by this component. Starting runs the task at once up
    // to its first wait. Fails on an object that is not active in the hierarchy.
    TaskHandle StartTask(FrameTask task, std::string name = {});
    void StopTask(std::string_view name);  // every task of this component with that name
    void StopTask(const TaskHandle& task);
    void StopAllTasks();

    // Lifecycle. Exceptions thrown from them are logged; the frame goes on.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    // Scene-tree notices, to live components only: the object's rect changed
    // size, the object moved under another parent, its children changed
    // (added, removed, reordered, activated or deactivated).
    virtual void OnRectDimensionsChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}
    // 2D trigger contacts, once per fixed step to the live components of both
    // objects (engine/physics/physics2d.h): the first step two colliders
    // overlap, each later step they still do, and the step they part (or at
    // once when the other collider is disabled, deactivated or destroyed).
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}

    // Which per-frame functions the engine calls. A component that has
    // nothing to do in a phase clears its bit and is skipped there; one whose
    // Update is run by a batch of its own (script components) clears kUpdate.
    // Start still runs before the first frame either way.
    enum UpdateMask : unsigned char { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAllUpdates = 7 };
    unsigned char updateMask() const { return m_updateMask; }

protected:
    void SetUpdateMask(unsigned char mask);

private:
    friend class Engine;
    friend class SceneObject;
    SceneObject* m_owner = nullptr;
    Engine* m_engine = nullptr;
    const ComponentClass* m_class = nullptr;
    std::size_t m_slot = static_cast<std::size_t>(-1);  // index in the engine's update list
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_live = false;
    unsigned char m_updateMask = kAllUpdates;
};

}  // namespace ardel::engine
