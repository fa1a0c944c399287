#pragma once
// Engine objects and the weak handles everything outside the owner holds.
//
// Every object carries a small shared control block that points back at it.
// Destroying the object clears that pointer, so a Handle<T> taken earlier reads
// as empty afterwards instead of dangling. Handles are cheap to copy and may be
// held by scripts, callbacks and other threads (reading them is main-thread
// only, like the objects themselves).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ardel::engine {

class Object;

struct ObjectControl {
    Object* object = nullptr;
};

class Object {
public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return m_name; }
    // A scene object's components take its new name with it.
    void SetName(std::string name);
    std::int64_t instance_id() const { return m_instanceId; }

    // True once the destruction has been carried out; handles read empty from then on.
    bool destroyed() const { return m_control->object == nullptr; }
    // True from the moment Destroy() was asked for until the object is gone.
    bool destroy_pending() const { return m_destroyPending; }

    const std::shared_ptr<ObjectControl>& control() const { return m_control; }

protected:
    // Called after the name changed.
    virtual void Renamed() {}
    void MarkDestroyPending() { m_destroyPending = true; }
    // Cuts every handle loose. The memory itself may live a little longer
    // (until no engine callback is running), see Engine.
    void MarkDestroyed() { m_control->object = nullptr; }

private:
    friend class Engine;
    std::string m_name;
    std::int64_t m_instanceId;
    bool m_destroyPending = false;
    std::shared_ptr<ObjectControl> m_control;
};

// Weak handle: empty once the object is destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : m_control(object ? object->control() : nullptr) {}

    T* get() const {
        return m_control && m_control->object ? static_cast<T*>(m_control->object) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Same object (or both empty-since-construction). A destroyed object's
    // handles still compare equal to each other.
    bool operator==(const Handle& other) const { return m_control == other.m_control; }
    bool operator==(const T* other) const { return get() == other; }

    // Reinterprets the handle for a related type; empty when the object is not a U.
    template <class U>
    Handle<U> As() const {
        Handle<U> out;
        if (auto* obj = get(); obj && dynamic_cast<U*>(static_cast<Object*>(obj))) {
            out.m_control = m_control;
        }
        return out;
    }

    // The control block, for identity comparisons that must survive destruction.
    const ObjectControl* identity() const { return m_control.get(); }

private:
    template <class U>
    friend class Handle;
    std::shared_ptr<ObjectControl> m_control;
};

}  // namespace ardel::engine
