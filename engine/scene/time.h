#pragma once
// Frame clock. The engine asks the clock for the real time that passed since
// the previous frame; tests inject a fixed step so every rule has an exact
// frame and time at which it happens.
#include <chrono>
#include <cstdint>
#include <memory>

namespace ardel::engine {

// Slack for comparing game times built up by adding frame deltas (fixed steps, timed waits).
inline constexpr double kTimeEpsilon = 1e-9;

class Clock {
public:
    virtual ~Clock() = default;
    // Unscaled seconds that passed since the previous call (the first call: since creation).
    virtual double NextFrameDelta() = 0;
};

class RealClock final : public Clock {
public:
    RealClock() : m_last(std::chrono::steady_clock::now()) {}
    double NextFrameDelta() override {
        auto now = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        return dt;
    }

private:
    std::chrono::steady_clock::time_point m_last;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(double frameTime) : m_frameTime(frameTime) {}
    double NextFrameDelta() override { return m_frameTime; }
    void set_frame_time(double frameTime) { m_frameTime = frameTime; }

private:
    double m_frameTime;
};

// The game clock as components read it. Game time is scaled by timeScale and
// each frame's step is capped by maximumDeltaTime, so a stall does not turn
// into a storm of fixed steps.
struct Time {
    double time = 0;               // game time: seconds since start, scaled
    double deltaTime = 0;          // game time of the current frame
    double unscaledTime = 0;       // real seconds since start
    double unscaledDeltaTime = 0;  // real seconds of the current frame
    double timeScale = 1.0;
    double fixedDeltaTime = 0.02;
    double fixedTime = 0;          // game time of the last fixed step
    double maximumDeltaTime = 1.0 / 3.0;
    std::int64_t frameCount = 0;   // frames started so far
};

}  // namespace ardel::engine
