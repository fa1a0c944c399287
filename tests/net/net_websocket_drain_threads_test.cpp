// The per-frame drain of NetWebSocketComp: callbacks run without the queue
// lock, so the client's thread and the callbacks themselves can queue while
// a drain runs, and the rules for order, pause, failure and reset still hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "net/net_websocket_comp.h"
#include "net_fixture.h"
#include "support/net_peers.h"

namespace ardel {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Ends the test program when a test deadlocks instead of leaving it hanging.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_lock);
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  std::fprintf(stderr, "deadlock: the test did not finish within %llds\n",
                               static_cast<long long>(limit.count()));
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard guard(m_lock);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_lock;  // guards m_finished
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

class DrainTest : public nettest::NetFixture {
public:
    Watchdog watchdog{std::chrono::seconds(60)};
};

TEST_F(DrainTest, TheClientThreadQueuesWhileACallbackRunsAndItsEventComesNextFrame) {
    auto* comp = NetWebSocketComp::CreateSocket();
    std::vector<std::string> got;
    std::atomic<bool> appended{false};
    bool appendedInTime = false;
    std::thread client;
    comp->OnMessage([&](const std::string& s) {
        got.push_back(s);
        if (s != "first") return;
        // What the I/O thread does when a message arrives meanwhile.
        client = std::thread([&] {
            comp->OnWebSocketClientReceiveMessage(nullptr, "from the client thread");
            appended = true;
        });
        auto until = std::chrono::steady_clock::now() + 2s;
        while (!appended && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        appendedInTime = appended;
    });
    comp->OnWebSocketClientReceiveMessage(nullptr, "first");
    comp->OnWebSocketClientReceiveMessage(nullptr, "second");
    engine.Tick();
    client.join();
    EXPECT_TRUE(appendedInTime) << "the client thread waited for the callback to end";
    EXPECT_THAT(got, ElementsAre("first", "second"));
    engine.Tick();
    EXPECT_THAT(got, ElementsAre("first", "second", "from the client thread"));
}

// At the second of five events the callback queues a sixth itself (as the
// client could meanwhile), then does `action`. What is left of the frame's
// events stays ahead of the sixth, unless the component is gone.
TEST_F(DrainTest, PauseFailureAndResetInsideACallbackKeepTheirRules) {
    struct Case {
        const char* name;
        std::function<void(NetWebSocketComp*)> action;
        std::vector<std::string> firstFrame;
        std::vector<std::string> afterResume;
    };
    const std::vector<Case> cases = {
        {"pause", [](NetWebSocketComp* c) { c->Pause(true); }, {"1", "2"}, {"1", "2", "3", "4", "5", "6"}},
        {"failure", [](NetWebSocketComp*) { throw std::runtime_error("callback failed"); }, {"1", "2"},
         {"1", "2", "3", "4", "5", "6"}},
        {"reset", [](NetWebSocketComp*) { NetWebSocketComp::CreateSocket(); }, {"1", "2"}, {"1", "2"}},
        {"send and close", [](NetWebSocketComp* c) {
             c->Send(std::string_view("no connection: ignored"));
             c->Close();
         },
         {"1", "2", "3", "4", "5"}, {"1", "2", "3", "4", "5", "6"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto* comp = NetWebSocketComp::CreateSocket();
        std::vector<std::string> got;
        comp->OnData([&, comp](const std::string& s) {
            got.push_back(s);
            if (s != "2") return;
            comp->OnWebSocketClientReceiveData(nullptr, "6");
            tc.action(comp);
        });
        for (const char* s : {"1", "2", "3", "4", "5"}) comp->OnWebSocketClientReceiveData(nullptr, s);
        engine.Tick();
        EXPECT_THAT(got, ElementsAreArray(tc.firstFrame));
        if (auto* now = NetWebSocketComp::instance(); now == comp) {
            comp->Pause(false);
        } else {
            EXPECT_EQ(now->queued(), 0u) << "the new component starts empty";
        }
        engine.Tick();
        engine.Tick();
        EXPECT_THAT(got, ElementsAreArray(tc.afterResume));
    }
}

TEST_F(DrainTest, CallbacksSendAndCloseDuringABurstWithoutDeadlock) {
    testpeers::WsTestServer server;
    auto* comp = NetWebSocketComp::CreateSocket();
    int data = 0;
    std::vector<std::string> texts;
    bool closed = false;
    comp->OnOpen([&](const std::string&) { comp->Send(std::string_view("!burst 400 64")); });
    // The server answers the text only after the whole burst.
    comp->OnData([&](const std::string&) {
        if (++data == 100) comp->Send(std::string_view("!text in the middle"));
    });
    comp->OnMessage([&](const std::string& s) {
        texts.push_back(s);
        comp->Close();
    });
    comp->OnClose([&](const std::string&) { closed = true; });
    comp->Open(server.url());
    ASSERT_TRUE(TickUntil([&] { return closed; }));
    EXPECT_EQ(data, 400);
    EXPECT_THAT(texts, ElementsAre("in the middle"));
    EXPECT_EQ(server.closesReceived(), 1);
}

}  // namespace
}  // namespace ardel
