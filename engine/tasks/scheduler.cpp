#include "engine/tasks/scheduler.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/base/log.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace ardel::engine {

TaskState::~TaskState() {
    if (handle) handle.destroy();
}

TaskScheduler::TaskScheduler(const Time& time, const bool& inFrame, int& callbackDepth)
    : m_time(time), m_inFrame(inFrame), m_callbackDepth(callbackDepth) {}

TaskScheduler::~TaskScheduler() { Clear(); }

std::shared_ptr<TaskState> TaskScheduler::Adopt(Component& owner, FrameTask task, std::string name) {
    SceneObject* object = owner.sceneObject();
    if (owner.destroyed() || owner.destroy_pending() || !object || !object->activeInHierarchy()) {
        throw std::logic_error("cannot start frame task '" + name + "': object '" +
                               (object ? object->name() : owner.name()) + "' is inactive or destroyed");
    }
    auto h = task.Release();
    if (!h) throw std::invalid_argument("cannot start an empty frame task");
    auto state = std::make_shared<TaskState>();
    state->handle = h;
    state->scheduler = this;
    state->owner = Handle<Component>(&owner);
    state->ownerId = owner.control().get();
    state->name = std::move(name);
    state->id = m_nextTaskId++;
    h.promise().state = state.get();
    m_tasks.push_back(state);
    return state;
}

TaskHandle TaskScheduler::Start(Component& owner, FrameTask task, std::string name) {
    auto state = Adopt(owner, std::move(task), std::move(name));
    Resume(state);
    return TaskHandle(state);
}

void TaskScheduler::Resume(const std::shared_ptr<TaskState>& task) {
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

void TaskScheduler::Finish(const std::shared_ptr<TaskState>& task) {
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

void TaskScheduler::Stop(const std::shared_ptr<TaskState>& task) {
    if (task->done) return;
    if (task->running) {
        task->stopRequested = true;  // finished once it reaches its next wait
        return;
    }
    Finish(task);
}

void TaskScheduler::StopNamed(const Component& owner, std::string_view name) {
    for (auto& task : std::vector(m_tasks)) {
        if (task->ownerId == owner.control().get() && task->name == name) Stop(task);
    }
}

void TaskScheduler::StopAll(const Component& owner) {
    bool any = false;
    for (auto& task : m_tasks) {
        if (task->ownerId == owner.control().get() && !task->done) any = true;
    }
    if (!any) return;
    for (auto& task : std::vector(m_tasks)) {
        if (task->ownerId == owner.control().get()) Stop(task);
    }
}

void TaskScheduler::StopEvery() {
    for (auto& task : std::vector(m_tasks)) Stop(task);
}

void TaskScheduler::Clear() {
    for (auto& task : m_tasks) task->scheduler = nullptr;
    m_tasks.clear();
}

std::size_t TaskScheduler::count() const {
    return static_cast<std::size_t>(
        std::count_if(m_tasks.begin(), m_tasks.end(), [](const auto& t) { return !t->done; }));
}

std::int64_t TaskScheduler::EndOfFrameTarget() const {
    // Asked for during the end-of-frame pass itself: that is the next frame's end.
    return m_time.frameCount + (m_inEndOfFrame || !m_inFrame ? 1 : 0);
}

void TaskScheduler::ResumeAfterUpdate() {
    auto snapshot = m_tasks;
    for (auto& task : snapshot) {
        if (task->done || task->running) continue;
        if (!task->owner) {
            Stop(task);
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
                    Stop(task);
                }
                break;
            default: break;
        }
        if (ready && !task->done) Resume(task);
    }
}

void TaskScheduler::ResumeEndOfFrame() {
    m_inEndOfFrame = true;
    auto snapshot = m_tasks;
    for (auto& task : snapshot) {
        if (task->done || task->running || task->wait != WaitKind::EndOfFrame) continue;
        if (!task->owner) {
            Stop(task);
            continue;
        }
        if (task->waitFrame <= m_time.frameCount) Resume(task);
    }
    m_inEndOfFrame = false;
}

void TaskScheduler::Compact() {
    std::erase_if(m_tasks, [](const auto& t) { return t->done; });
}

// ---------------------------------------------------------------- awaitables

void ExternalWait::Wake() {
    auto state = m_state.lock();
    m_state.reset();
    if (!state || !state->scheduler || state->done || state->wait != WaitKind::External) return;
    state->scheduler->Resume(state);
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(wait::Seconds w) {
    const Time& time = state->scheduler->time();
    state->wait = WaitKind::Seconds;
    state->waitFrame = time.frameCount;
    state->until = time.time + w.seconds;
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(wait::NextFrame) {
    state->wait = WaitKind::NextFrame;
    state->waitFrame = state->scheduler->time().frameCount;
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(wait::EndOfFrame) {
    state->wait = WaitKind::EndOfFrame;
    state->waitFrame = state->scheduler->EndOfFrameTarget();
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(wait::Until w) {
    if (!w.predicate) return {state, true};
    state->wait = WaitKind::Until;
    state->waitFrame = state->scheduler->time().frameCount;
    state->predicate = std::move(w.predicate);
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(const TaskHandle& other) {
    auto target = other.state();
    if (!target || target->done || target.get() == state) return {state, true};
    state->wait = WaitKind::Task;
    state->awaited = target;
    target->waiters.push_back(state->weak_from_this());
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(ExternalWait& external) {
    external.m_state = state->weak_from_this();
    state->wait = WaitKind::External;
    state->waitFrame = state->scheduler->time().frameCount;
    return {state};
}

FrameTask::promise_type::WaitAwaiter FrameTask::promise_type::await_transform(FrameTask&& child) {
    Component* owner = state->owner.get();
    if (!owner) return {state, true};
    TaskScheduler& scheduler = *state->scheduler;
    auto childState = scheduler.Adopt(*owner, std::move(child), state->name);
    scheduler.Resume(childState);
    return await_transform(TaskHandle(childState));
}

}  // namespace ardel::engine
