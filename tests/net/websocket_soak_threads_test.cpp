// Soak: WebSocket bursts from a python peer (ws_soak_peer.py) over eleven
// connections, ten dropped mid-burst, half the bursts sent while paused.
// Every message arrives once and in order or is lost with its connection, and
// memory stays flat. 5000 messages, 100000 with ARDEL_SOAK=long.
#include <gtest/gtest.h>

#include <thread>

#include "net/net_websocket_comp.h"
#include "net_fixture.h"
#include "support/net_peers.h"
#include "tests/net/soak.h"

namespace ardel {
namespace {

// What the peer (ws_soak_peer.py) sends as message `seq`.
std::string Payload(long seq) {
    std::size_t size = 16 + static_cast<std::size_t>(seq % 64) * 16;
    std::string out(size, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(seq >> (24 - 8 * i));
    for (std::size_t i = 4; i < size; ++i) out[i] = static_cast<char>((seq + static_cast<long>(i) - 4) & 0xFF);
    return out;
}

long SeqOf(const std::string& data) {
    if (data.size() < 4) return -1;
    long seq = 0;
    for (int i = 0; i < 4; ++i) seq = (seq << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
    return seq;
}

// One connection's account: what the peer was asked to send on it, what
// arrived, and how it ended.
struct Connection {
    long firstSeq = 0;
    long expected = 0;   // messages that must arrive (bursts without a drop)
    long delivered = 0;  // in order from firstSeq, checked as they come
    int ends = 0;        // close and error events
};

class WebSocketSoak : public nettest::NetFixture {
public:
    ~WebSocketSoak() override { engine::WebSocketClient::Configure({}); }
};

// Bursts from a foreign peer, half of them while the component is paused,
// and ten connections the peer drops in the middle of a burst: every message
// arrives once, in order, on the main thread, or is lost with its
// connection's close or error; memory stays flat across the reconnects.
TEST_F(WebSocketSoak, BurstsPausesAndDroppedConnections) {
    const int kConnections = 11;  // the first and ten reconnects, each but the last dropped mid-burst
    const int kBurstsPerConnection = 10;  // the last of a dropped connection is the one cut short
    const long total = soak::Size(5000, 100000);
    const long burst = (total + kConnections * kBurstsPerConnection - 1) / (kConnections * kBurstsPerConnection);

    testpeers::ChildProcess peer({"/usr/bin/python3", ARDEL_SOURCE_DIR "/tests/net/ws_soak_peer.py"});
    auto port = peer.ReadLine(std::chrono::seconds(10));
    ASSERT_TRUE(port) << "the python peer did not start";
    const std::string url = "ws://127.0.0.1:" + *port + "/";

    auto* comp = NetWebSocketComp::CreateSocket();
    std::vector<Connection> conns;
    int opens = 0;
    long misordered = 0, offThread = 0, damaged = 0, afterEnd = 0;
    const auto mainThread = std::this_thread::get_id();
    comp->OnOpen([&](const std::string&) { ++opens; });
    comp->OnData([&](const std::string& data) {
        if (std::this_thread::get_id() != mainThread) ++offThread;
        Connection& c = conns.back();
        if (c.ends > 0) ++afterEnd;
        long seq = SeqOf(data);
        if (seq != c.firstSeq + c.delivered) ++misordered;
        else if (data != Payload(seq)) ++damaged;
        ++c.delivered;
    });
    auto ended = [&](const std::string&) { ++conns.back().ends; };
    comp->OnClose(ended);
    comp->OnError(ended);

    long nextSeq = 0, lost = 0;
    soak::Memory afterFirstReconnect, afterLastReconnect;
    for (int ci = 0; ci < kConnections; ++ci) {
        SCOPED_TRACE("connection " + std::to_string(ci));
        conns.push_back(Connection{nextSeq, 0, 0, 0});
        Connection& c = conns.back();
        comp->Open(url);
        ASSERT_TRUE(TickUntil([&] { return opens == ci + 1; })) << "no open event";
        if (ci == 1) afterFirstReconnect = soak::Measure();
        if (ci == kConnections - 1) afterLastReconnect = soak::Measure();
        const bool drops = ci < kConnections - 1;
        for (int b = 0; b < kBurstsPerConnection; ++b) {
            const std::string command = "!burst " + std::to_string(nextSeq) + " " + std::to_string(burst);
            nextSeq += burst;
            if (drops && b == kBurstsPerConnection - 1) {
                // Cut after a varying share of the burst.
                comp->Send(std::string_view(command + " " + std::to_string(burst * (ci + 1) / (kConnections + 1))));
                ASSERT_TRUE(TickUntil([&] { return c.ends > 0; })) << "the dropped connection was not reported";
                TickFor(std::chrono::milliseconds(30));
                const long inBurst = c.delivered - c.expected;
                ASSERT_GE(inBurst, 0);
                ASSERT_LE(inBurst, burst);
                lost += burst - inBurst;
                c.expected = c.delivered;
                break;
            }
            c.expected += burst;
            if (b % 2 == 1) {
                // Paused: the whole burst waits in the queue, none of it is delivered.
                comp->Pause(true);
                const long before = c.delivered;
                comp->Send(std::string_view(command));
                ASSERT_TRUE(TickUntil([&] { return comp->queued() >= static_cast<std::size_t>(burst); }));
                TickFor(std::chrono::milliseconds(5));
                ASSERT_EQ(c.delivered, before) << "delivered while paused";
                comp->Pause(false);
            } else {
                comp->Send(std::string_view(command));
            }
            ASSERT_TRUE(TickUntil([&] { return c.delivered >= c.expected; }, std::chrono::seconds(30)))
                << c.delivered << " of " << c.expected << " arrived";
        }
    }
    TickFor(std::chrono::milliseconds(50));
    comp->Close();

    long delivered = 0;
    for (std::size_t i = 0; i < conns.size(); ++i) {
        SCOPED_TRACE("connection " + std::to_string(i));
        delivered += conns[i].delivered;
        EXPECT_EQ(conns[i].delivered, conns[i].expected);
        EXPECT_EQ(conns[i].ends, i + 1 < conns.size() ? 1 : 0) << "one close or error per dropped connection";
    }
    EXPECT_EQ(misordered, 0);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(afterEnd, 0) << "messages after the close or error of their connection";
    EXPECT_EQ(delivered + lost, nextSeq) << "every message delivered or lost with its connection";

    soak::Report("websocket: " + std::to_string(nextSeq) + " messages sent, " + std::to_string(delivered) +
                 " delivered in order, " + std::to_string(lost) + " lost with " + std::to_string(kConnections - 1) +
                 " dropped connections");
    soak::Report("websocket: allocator in use after reconnect 1: " + soak::Kib(afterFirstReconnect.inUse) +
                 ", after reconnect 10: " + soak::Kib(afterLastReconnect.inUse) + "; RSS " +
                 soak::Kib(afterFirstReconnect.rss) + " -> " + soak::Kib(afterLastReconnect.rss) + soak::Checked());
    if (soak::kMemoryMeasured) {
        EXPECT_LT(afterLastReconnect.inUse - afterFirstReconnect.inUse, 512 * 1024)
            << "memory grows across reconnects";
    }
}

}  // namespace
}  // namespace ardel
