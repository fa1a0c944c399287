#pragma once
// An engine on a fixed 20 ms clock with the root "Ardel", a thread-safe
// capture of the log, and a way to step frames until something happened.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/base/log.h"

namespace ardel::nettest {

class NetFixture : public ::testing::Test {
public:
    NetFixture() : engine(std::make_unique<engine::FixedClock>(0.02)) {
        root = engine.CreateObject("Ardel");
        // The capture is shared: a client thread may still be inside the
        // sink while the fixture goes away.
        engine::Log::SetSink([capture = m_capture](const engine::LogEntry& e) {
            std::lock_guard guard(capture->lock);
            capture->lines.push_back(e.condition);
        });
    }
    ~NetFixture() override { engine::Log::SetSink(nullptr); }

    // Steps frames (sleeping a little between them) until pred holds or the
    // real-time limit passes; returns pred's last value.
    bool TickUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            engine.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void TickFor(std::chrono::milliseconds span) {
        TickUntil([] { return false; }, span);
    }
    std::vector<std::string> log() {
        std::lock_guard guard(m_capture->lock);
        return m_capture->lines;
    }
    bool Logged(const std::string& text) {
        for (const auto& line : log()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    engine::Engine engine;
    engine::SceneObject* root;

private:
    struct Capture {
        std::mutex lock;  // guards lines
        std::vector<std::string> lines;
    };
    std::shared_ptr<Capture> m_capture = std::make_shared<Capture>();
};

}  // namespace ardel::nettest
