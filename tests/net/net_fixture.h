#pragma once
// An engine on a fixed 20 ms clock with the root "Ardel", a thread-safe
// capture of the log, and a way to step frames until something happened.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"

namespace ardel::nettest {

class NetFixture : public ::testing::Test {
public:
    NetFixture() : engine(std::make_unique<engine::FixedClock>(0.02)) {
        root = engine.CreateObject("Ardel");
        engine::Log::SetSink([this](const engine::LogEntry& e) {
            std::lock_guard guard(m_logLock);
            m_log.push_back(e.condition);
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
        std::lock_guard guard(m_logLock);
        return m_log;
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
    std::mutex m_logLock;  // guards m_log
    std::vector<std::string> m_log;
};

}  // namespace ardel::nettest
