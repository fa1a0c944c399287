// The WebSocket client's close path against real peers: messages sent just
// before Close are written whole, then the close frame, round after round.
#include <openssl/sha.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/websocket_client.h"
#include "support/net_peers.h"

namespace ardel {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// A message that differs from round to round and along its length, so a
// freed or reused buffer on the wire shows as a wrong digest.
std::string Goodbye(int round, int index, std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + round * 7 + index * 13) & 0xff);
    std::string tag = "bye " + std::to_string(round) + "." + std::to_string(index) + " ";
    out.replace(0, std::min(tag.size(), size), tag.substr(0, std::min(tag.size(), size)));
    return out;
}

// One connection: open it, send the goodbyes, close at once, wait for the end.
struct Outcome {
    bool opened = false;
    bool finished = false;
    std::uint16_t code = 0;
    std::string error;
};

Outcome GoodbyeThenClose(const std::string& url, const std::vector<std::string>& goodbyes) {
    // Shared with the handlers, which may outlive this call when it gives up.
    struct Seen {
        std::atomic<bool> opened{false}, finished{false};
        std::atomic<std::uint16_t> code{0};
        std::string error;  // written on the I/O thread before `finished`
    };
    auto seen = std::make_shared<Seen>();
    auto ws = engine::WebSocketClient::Create(url);
    ws->onOpen = [seen] { seen->opened = true; };
    ws->onClose = [seen](std::uint16_t c, std::string) {
        seen->code = c;
        seen->finished = true;
    };
    ws->onError = [seen](std::string reason) {
        seen->error = std::move(reason);
        seen->finished = true;
    };
    ws->Connect();
    Outcome out;
    out.opened = WaitFor([&] { return seen->opened.load(); }, 10s);
    if (!out.opened) return out;
    for (const auto& g : goodbyes) ws->Send(g, true);
    ws->Close(1000, "goodbye");
    out.finished = WaitFor([&] { return seen->finished.load(); }, 10s);
    out.code = seen->code;
    if (out.finished) out.error = seen->error;
    return out;
}

// Sizes from one frame's worth to several socket buffers: the larger ones
// are still being written when the close arrives.
std::vector<std::string> GoodbyesFor(int round) {
    static const std::size_t kSizes[] = {5, 4096, 65536, 150000};
    std::vector<std::string> out;
    int count = 1 + round % 3;
    for (int i = 0; i < count; ++i) out.push_back(Goodbye(round, i, kSizes[(round + i) % 4]));
    return out;
}

constexpr int kRounds = 200;

TEST(WebSocketClientCloseTest, GoodbyesReachThePythonPeerWholeBeforeTheClose) {
    testpeers::ChildProcess peer({"/usr/bin/python3", ARDEL_SOURCE_DIR "/tests/net/ws_peer.py", "--log"});
    auto port = peer.ReadLine(10s);
    ASSERT_TRUE(port) << "the python peer did not start";
    const std::string url = "ws://127.0.0.1:" + *port + "/";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto goodbyes = GoodbyesFor(round);
        Outcome out = GoodbyeThenClose(url, goodbyes);
        ASSERT_TRUE(out.opened);
        ASSERT_TRUE(out.finished) << "no close or error within 10 s";
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(out.code, 1000);

        // What the peer saw on this connection, in order, up to its end.
        std::vector<std::string> seen;
        const std::string id = std::to_string(round + 1);
        while (true) {
            auto line = peer.ReadLine(10s);
            ASSERT_TRUE(line) << "the peer reported no end of connection " << id;
            seen.push_back(*line);
            if (line->starts_with("close ")) break;
        }
        std::vector<std::string> expected;
        for (const auto& g : goodbyes) {
            expected.push_back("message " + id + " " + std::to_string(g.size()) + " " + Sha256Hex(g));
        }
        expected.push_back("close " + id + " 1000");
        ASSERT_THAT(seen, ElementsAreArray(expected));
    }
}

TEST(WebSocketClientCloseTest, GoodbyesReachTheBeastPeerWholeBeforeTheClose) {
    testpeers::WsTestServer server;
    std::vector<std::string> expected;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto goodbyes = GoodbyesFor(round);
        expected.insert(expected.end(), goodbyes.begin(), goodbyes.end());
        Outcome out = GoodbyeThenClose(server.url(), goodbyes);
        ASSERT_TRUE(out.opened);
        ASSERT_TRUE(out.finished) << "no close or error within 10 s";
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(out.code, 1000);
        // The server reads each connection in order and answers the close
        // frame before the client reports it: everything it will ever get
        // from this connection is in by now.
        ASSERT_EQ(server.closesReceived(), round + 1);
        auto got = server.received();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_TRUE(got[i] == expected[i]) << "message " << i << " differs (" << got[i].size() << " bytes, "
                                               << expected[i].size() << " sent)";
        }
    }
}

}  // namespace
}  // namespace ardel
