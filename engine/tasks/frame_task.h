#pragma once
// Frame tasks: C++20 coroutines that resume on later frames after a wait.
//
//   FrameTask Blink(Light& light) {
//       while (true) {
//           light.Toggle();
//           co_await wait::Seconds(0.5);
//       }
//   }
//   component.StartTask(Blink(light), "Blink");
//
// A task belongs to a component: it stops for good when the component's
// object is deactivated or destroyed, or when it is stopped by name or all at
// once. A stopped task's code after its wait never runs.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/object.h"

namespace ardel::engine {

class Component;
class FrameTask;
class TaskScheduler;

namespace wait {
// Resumes after Update of the first later frame whose game time reached now + seconds.
struct Seconds {
    double seconds;
};
// Resumes after Update of the next frame.
struct NextFrame {};
// Resumes after the GUI pass of the current frame.
struct EndOfFrame {};
// Resumes after Update of the first later frame in which the predicate holds.
struct Until {
    std::function<bool()> predicate;
};
}  // namespace wait

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until, Task, External };

// One started task. The scheduler holds it; its promise reaches it directly
// (weak_from_this() for a waiter list or an ExternalWait).
struct TaskState : std::enable_shared_from_this<TaskState> {
    std::coroutine_handle<> handle;
    TaskScheduler* scheduler = nullptr;  // cleared when the scheduler goes away
    Handle<Component> owner;
    const ObjectControl* ownerId = nullptr;  // owner identity, kept after destruction
    std::string name;
    std::uint64_t id = 0;
    WaitKind wait = WaitKind::None;
    double until = 0;
    std::int64_t waitFrame = 0;
    std::function<bool()> predicate;
    std::shared_ptr<TaskState> awaited;
    std::vector<std::weak_ptr<TaskState>> waiters;
    bool running = false;
    bool done = false;
    bool stopRequested = false;
    std::exception_ptr error;

    ~TaskState();
};

// Names a started task: to await it, stop it, or ask whether it still runs.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<TaskState> state) : m_state(std::move(state)) {}
    bool running() const {
        auto s = m_state.lock();
        return s && !s->done;
    }
    std::string name() const {
        auto s = m_state.lock();
        return s ? s->name : std::string();
    }
    std::shared_ptr<TaskState> state() const { return m_state.lock(); }
    explicit operator bool() const { return !m_state.expired(); }

private:
    std::weak_ptr<TaskState> m_state;
};

// Lets code outside the scheduler (a web request, say) resume a task that
// awaits it. Wake() must be called on the main thread; a task that was stopped
// in between is not resumed.
class ExternalWait {
public:
    void Wake();
    bool waiting() const { return !m_state.expired(); }

private:
    friend class FrameTask;
    std::weak_ptr<TaskState> m_state;
};

class FrameTask {
public:
    struct promise_type {
        TaskState* state = nullptr;

        FrameTask get_return_object() {
            return FrameTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { state->error = std::current_exception(); }

        struct WaitAwaiter {
            TaskState* state;
            bool ready = false;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        WaitAwaiter await_transform(wait::Seconds w);
        WaitAwaiter await_transform(wait::NextFrame w);
        WaitAwaiter await_transform(wait::EndOfFrame w);
        WaitAwaiter await_transform(wait::Until w);
        WaitAwaiter await_transform(const TaskHandle& other);
        WaitAwaiter await_transform(ExternalWait& external);
        // Awaiting a task that has not been started starts it under the same owner.
        WaitAwaiter await_transform(FrameTask&& child);
    };

    FrameTask(FrameTask&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    FrameTask& operator=(FrameTask&& other) noexcept {
        if (this != &other) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    FrameTask(const FrameTask&) = delete;
    ~FrameTask() {
        if (m_handle) m_handle.destroy();
    }

    std::coroutine_handle<promise_type> Release() { return std::exchange(m_handle, {}); }

private:
    explicit FrameTask(std::coroutine_handle<promise_type> h) : m_handle(h) {}
    std::coroutine_handle<promise_type> m_handle;
};

}  // namespace ardel::engine
