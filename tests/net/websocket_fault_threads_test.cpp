// The WebSocket client against a peer that breaks the protocol and then
// keeps the TCP connection open: a bad frame fails the connection at once
// (error callback, close frame with the reason's code, socket closed), and
// the server's close frame reaches onClose at once, not after a timer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/net/websocket_client.h"
#include "support/net_peers.h"

namespace ardel {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Ending {
    std::mutex lock;  // guards the fields below
    bool opened = false, closed = false, failed = false;
    int ends = 0;
    std::uint16_t code = 0;
    std::string reason, error;
    std::chrono::steady_clock::time_point at;
};

TEST(WebSocketFaultTest, ProtocolErrorsAndASilentServerCloseEndTheConnectionAtOnce) {
    testpeers::ChildProcess peer({"/usr/bin/python3", ARDEL_SOURCE_DIR "/tests/net/ws_fault_peer.py"});
    auto port = peer.ReadLine(10s);
    ASSERT_TRUE(port) << "the python peer did not start";
    struct Case {
        const char* path;
        bool error;              // else a close
        const char* errorText;   // part of the error's reason
        const char* peerCode;    // the close frame the peer got
    } cases[] = {
        {"/bad-utf8", true, "not valid utf8", "1007"},
        {"/bad-opcode", true, "illegal opcode", "1002"},
        {"/close-silent", false, "", "4001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto end = std::make_shared<Ending>();
        auto ws = engine::WebSocketClient::Create("ws://127.0.0.1:" + *port + c.path);
        ws->onOpen = [end] {
            std::lock_guard g(end->lock);
            end->opened = true;
        };
        ws->onClose = [end](std::uint16_t code, std::string reason) {
            std::lock_guard g(end->lock);
            end->closed = true;
            ++end->ends;
            end->code = code;
            end->reason = std::move(reason);
            end->at = std::chrono::steady_clock::now();
        };
        ws->onError = [end](std::string reason) {
            std::lock_guard g(end->lock);
            end->failed = true;
            ++end->ends;
            end->error = std::move(reason);
            end->at = std::chrono::steady_clock::now();
        };
        const auto start = std::chrono::steady_clock::now();
        ws->Connect();
        // Before the change these waited for the 30 s close timer (56 s in all).
        auto until = start + 2s;
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard g(end->lock);
                if (end->ends) break;
            }
            std::this_thread::sleep_for(1ms);
        }
        {
            std::lock_guard g(end->lock);
            ASSERT_TRUE(end->opened);
            ASSERT_EQ(end->ends, 1) << "one end reported within 2 s";
            if (c.error) {
                EXPECT_TRUE(end->failed);
                EXPECT_THAT(end->error, HasSubstr(c.errorText));
            } else {
                EXPECT_TRUE(end->closed);
                EXPECT_EQ(end->code, 4001);
                EXPECT_EQ(end->reason, "bye");
            }
        }
        EXPECT_EQ(ws->state(), engine::WebSocketClient::State::Closed);
        // The peer saw the close frame and then the socket closed, at once.
        auto line = peer.ReadLine(5s);
        ASSERT_TRUE(line) << "the client never closed the TCP connection";
        EXPECT_THAT(*line, StartsWith(std::string(c.path) + " close " + c.peerCode + " "));
        EXPECT_LT(std::stod(line->substr(line->rfind(' ') + 1)), 1.5) << *line;
    }
}

}  // namespace
}  // namespace ardel
