#pragma once
// The frame-task scheduler: owns every started task of one engine, resumes
// them at their points of the frame and stops them with their owners. The
// engine drives it from Tick(); the awaitables in frame_task.h reach it
// through their task's state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/time.h"
#include "engine/tasks/frame_task.h"

namespace ardel::engine {

class TaskScheduler {
public:
    // time: the engine's clock readings; inFrame: true while a frame runs;
    // callbackDepth: the engine's count of callbacks on the stack, raised
    // while task code runs so that objects it destroys outlive it.
    TaskScheduler(const Time& time, const bool& inFrame, int& callbackDepth);
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Starts the task and runs it up to its first wait.
    TaskHandle Start(Component& owner, FrameTask task, std::string name);
    // Takes the task in without running it; it runs on Resume.
    std::shared_ptr<TaskState> Adopt(Component& owner, FrameTask task, std::string name);
    void Resume(const std::shared_ptr<TaskState>& task);
    void Stop(const std::shared_ptr<TaskState>& task);
    void StopNamed(const Component& owner, std::string_view name);
    void StopAll(const Component& owner);
    // Stops every task (one running now finishes at its next wait).
    void StopEvery();
    // Lets go of every task, stopped or not; their states no longer reach this scheduler.
    void Clear();
    std::size_t count() const;

    // Points of the frame.
    void ResumeAfterUpdate();
    void ResumeEndOfFrame();
    void Compact();

    const Time& time() const { return m_time; }
    // The frame whose end an end-of-frame wait asked for now resumes at.
    std::int64_t EndOfFrameTarget() const;

private:
    void Finish(const std::shared_ptr<TaskState>& task);

    const Time& m_time;
    const bool& m_inFrame;
    int& m_callbackDepth;
    std::vector<std::shared_ptr<TaskState>> m_tasks;
    std::uint64_t m_nextTaskId = 1;
    bool m_inEndOfFrame = false;
};

}  // namespace ardel::engine
