// NetWebSocketComp over real connections to our own test server (it obeys
// "!text", "!burst" and "!close" commands) and a python peer (ws_peer.py):
// round trips, refusals, pausing, a burst of ten thousand, a second socket
// replacing the first, the send forms' bytes, failing callbacks, bad URLs,
// pings, and TLS against a test CA.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/net/websocket_client.h"
#include "net/net_helper.h"
#include "net/net_websocket_comp.h"
#include "net_fixture.h"
#include "support/net_peers.h"

namespace ardel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testpeers::WsTestServer;

// Records every callback of a component as "kind:text".
struct Events {
    // Entries stand in the order of delivery, and the part before the first colon names the
    // callback that ran. The lambdas set in Attach hold a raw `this`, so an Events must stay alive
    // and in place for as long as the component can still deliver to it.
    std::vector<std::string> list;
    void Attach(NetWebSocketComp& c) {
        c.OnOpen([this](const std::string& s) { list.push_back("open:" + s); });
        c.OnClose([this](const std::string& s) { list.push_back("close:" + s); });
        c.OnError([this](const std::string& s) { list.push_back("error:" + s); });
        c.OnMessage([this](const std::string& s) { list.push_back("text:" + s); });
        c.OnData([this](const std::string& s) { list.push_back("data:" + s); });
    }
    // Compares only the start of an entry, so Has("close:") is true for "close:bye now" and a wait
    // can end without knowing the text.
    bool Has(const std::string& prefix) const {
        for (const auto& e : list) {
            if (e.starts_with(prefix)) return true;
        }
        return false;
    }
};

class WebSocketTest : public nettest::NetFixture {
public:
    // The client's configuration is static and outlives a test. Resetting it here keeps the CA
    // file set by the TLS test from reaching the tests that run after it.
    ~WebSocketTest() override { engine::WebSocketClient::Configure({}); }
};

// Open, text, binary and a close with its message: against our own server
// and against the python3-websockets server, which nobody here wrote.
TEST_F(WebSocketTest, RoundTripWithBothServers) {
    WsTestServer own;
    testpeers::ChildProcess peer({"/usr/bin/python3", ARDEL_SOURCE_DIR "/tests/net/ws_peer.py"});
    // The peer's first line of output is the port it listens on. Without it there is no URL to
    // build, hence the ASSERT.
    auto port = peer.ReadLine(std::chrono::seconds(10));
    ASSERT_TRUE(port) << "the python peer did not start";
    // Both servers get the same steps and must yield the same event list, so both have to
    // understand the "!" commands alike. Our own URL also carries a path and a query.
    for (const std::string& url : {own.url("/game?x=1"), "ws://127.0.0.1:" + *port + "/"}) {
        SCOPED_TRACE(url);
        auto* comp = NetWebSocketComp::CreateSocket();
        Events ev;
        ev.Attach(*comp);
        comp->Open(url);
        ASSERT_TRUE(TickUntil([&] { return ev.Has("open:"); }));
        // The length is given because the third byte is zero: a view made from the bare literal
        // would end there and send two bytes instead of four.
        comp->Send(std::string_view("\x01\x02\x00\x03", 4));
        comp->Send(std::string_view("!text hello"));
        // Three entries are the open event, the binary echo and the text reply.
        ASSERT_TRUE(TickUntil([&] { return ev.list.size() >= 3; }));
        comp->Send(std::string_view("!close 4001 bye now"));
        // An error also ends the wait, so a failed close shows up in the list comparison below
        // rather than as a timeout.
        ASSERT_TRUE(TickUntil([&] { return ev.Has("close:") || ev.Has("error:"); }));
        // The length 9 is 5 for "data:" plus the 4 payload bytes, again because of the zero byte.
        // The close entry carries the message alone, without the code 4001.
        EXPECT_THAT(ev.list, ElementsAre("open:", std::string("data:\x01\x02\x00\x03", 9), "text:hello",
                                         "close:bye now"));
        // Further frames give a late duplicate close or error time to arrive before the entries
        // are counted.
        TickFor(std::chrono::milliseconds(100));
        EXPECT_EQ(ev.list.size(), 4u) << "one close per connection, no error after it";
    }
}

TEST_F(WebSocketTest, RefusedConnectionIsOneErrorEventAndALogLine) {
    auto* comp = NetWebSocketComp::CreateSocket();
    Events ev;
    ev.Attach(*comp);
    comp->Open("ws://127.0.0.1:" + std::to_string(testpeers::FreePort()) + "/");
    // Waits for an event of either kind, so an unexpected open fails the checks below at once.
    ASSERT_TRUE(TickUntil([&] { return !ev.list.empty(); }));
    TickFor(std::chrono::milliseconds(100));
    ASSERT_EQ(ev.list.size(), 1u);
    EXPECT_THAT(ev.list[0], HasSubstr("error:"));
    EXPECT_THAT(ev.list[0], HasSubstr("refused"));
    EXPECT_TRUE(Logged("=========================OnWebSocketClientError :"));
}

TEST_F(WebSocketTest, PausedEventsStayQueuedAndAllComeInTheFirstFrameAfter) {
    WsTestServer own;
    auto* comp = NetWebSocketComp::CreateSocket();
    std::vector<int> got;
    comp->OnData([&](const std::string& d) {
        // Each burst frame starts with its index, most significant byte first: 00 00 01 2C gives 1
        // << 8 | 0x2C = 300. The casts to unsigned char keep bytes from 0x80 up from being
        // sign-extended and spoiling the upper bits.
        got.push_back((static_cast<unsigned char>(d[0]) << 24) | (static_cast<unsigned char>(d[1]) << 16) |
                      (static_cast<unsigned char>(d[2]) << 8) | static_cast<unsigned char>(d[3]));
    });
    bool opened = false;
    comp->OnOpen([&](const std::string&) { opened = true; });
    comp->Open(own.url());
    ASSERT_TRUE(TickUntil([&] { return opened; }));
    // Pausing waits until the open event has been delivered, so the count of 500 below is made up
    // of burst frames alone.
    comp->Pause(true);
    EXPECT_TRUE(comp->Pause());
    comp->Send(std::string_view("!burst 500 16"));
    // Frames are stepped while the component is paused: the queue must fill to 500 and `got` must
    // still be empty afterwards.
    ASSERT_TRUE(TickUntil([&] { return comp->queued() == 500; }));
    TickFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(got.empty());
    comp->Pause(false);
    // A single frame has to deliver the whole queue; a drain spread over several frames would fail
    // the size check that follows.
    engine.Tick();
    ASSERT_EQ(got.size(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
}

TEST_F(WebSocketTest, ABurstOfTenThousandArrivesInOrder) {
    WsTestServer own;
    auto* comp = NetWebSocketComp::CreateSocket();
    int next = 0;
    bool inOrder = true;
    comp->OnData([&](const std::string& d) {
        int i = (static_cast<unsigned char>(d[0]) << 24) | (static_cast<unsigned char>(d[1]) << 16) |
                (static_cast<unsigned char>(d[2]) << 8) | static_cast<unsigned char>(d[3]);
        // Once false the flag stays false, so one check after the wait covers all the frames.
        // `next` is both the count so far and the index expected now: a lost, repeated or swapped
        // frame makes the two differ.
        inOrder = inOrder && i == next && d.size() == 1024;
        ++next;
    });
    comp->Open(own.url());
    comp->Send(std::string_view("!burst 10000 1024"));  // queued until the connection opens
    // The burst is 10000 * 1024 bytes, about 10 MB, hence the longer limit.
    ASSERT_TRUE(TickUntil([&] { return next == 10000; }, std::chrono::seconds(30)));
    EXPECT_TRUE(inOrder);
}

TEST_F(WebSocketTest, SecondSocketClosesTheFirstAndTheOldWrapperGoesQuiet) {
    WsTestServer own;
    NetWebSocket first;
    Events a;
    a.Attach(*first.component());
    first.Open(own.url());
    ASSERT_TRUE(TickUntil([&] { return a.Has("open:"); }));
    first.Open(own.url());  // open already: nothing happens
    TickFor(std::chrono::milliseconds(50));
    // The server still counts one connection, so the repeated Open did not reconnect.
    EXPECT_EQ(own.connections(), 1);

    NetWebSocket second;
    // No frame has been stepped since `second` was constructed, so the constructor itself must
    // have destroyed the old component.
    EXPECT_EQ(first.component(), nullptr) << "the first component was destroyed at once";
    ASSERT_TRUE(TickUntil([&] { return own.closesReceived() == 1; }));
    Events b;
    // These callbacks are set through the wrapper's own methods, not through Events::Attach, which
    // works on a component.
    second.OnData([&](const std::string& s) { b.list.push_back("data:" + s); });
    second.OnOpen([&](const std::string& s) { b.list.push_back("open:" + s); });
    second.Open(own.url());
    ASSERT_TRUE(TickUntil([&] { return b.Has("open:"); }));
    // `first` has no component any more. Both forms of Send must return quietly, and the list of
    // received messages below shows that neither reached the server.
    first.Send(std::string_view("from the old one"));
    EXPECT_NO_THROW(first.Send(std::int32_t{7}, std::string_view("x")));
    second.Send(std::string_view("from the new one"));
    ASSERT_TRUE(TickUntil([&] { return b.list.size() == 2; }));
    EXPECT_EQ(b.list[1], "data:from the new one");
    EXPECT_THAT(own.received(), ElementsAre("from the new one"));
    EXPECT_THAT(a.list, ElementsAre("open:")) << "the old callbacks never fire again";

    second.Close();
    // Close drops the socket but keeps the component, which is still there to be asked. A later
    // Send is ignored, so the server's count stays at one.
    EXPECT_EQ(second.component()->webSocket(), nullptr);
    EXPECT_NO_THROW(second.Send(std::string_view("after close")));
    TickFor(std::chrono::milliseconds(50));
    EXPECT_EQ(own.received().size(), 1u);
}

TEST_F(WebSocketTest, SendFormsPutTheRightBytesOnTheWire) {
    WsTestServer own;
    auto* comp = NetWebSocketComp::CreateSocket();
    bool opened = false;
    comp->OnOpen([&](const std::string&) { opened = true; });
    comp->Open(own.url());
    ASSERT_TRUE(TickUntil([&] { return opened; }));
    const std::string payload("\x01\x02", 2);
    comp->Send(std::string_view("ABCD"), std::string_view(payload));
    // A short header is filled up with zero bytes to four, so the payload starts at offset 4 here
    // too.
    comp->Send(std::string_view("AB"), std::string_view(payload));
    comp->Send(std::string_view("ABCDE"), std::string_view(payload));  // the fifth byte is overwritten
    // Seven bytes are more than the whole frame this payload makes (4 + 2 = 6), and the call is
    // refused. An absent header or payload is refused as well, in the string form and the integer
    // form.
    EXPECT_THROW(comp->Send(std::string_view("ABCDEFG"), std::string_view(payload)), std::invalid_argument);
    EXPECT_THROW(comp->Send(std::nullopt, std::string_view(payload)), std::invalid_argument);
    EXPECT_THROW(comp->Send(std::string_view("AB"), std::nullopt), std::invalid_argument);
    EXPECT_THROW(comp->Send(std::int32_t{5}, std::nullopt), std::invalid_argument);
    comp->Send(std::int32_t{1001}, std::string_view("payload"));
    // Four messages are the three accepted string headers and the integer one. Had a refused call
    // sent something, the entries checked by index below would be shifted.
    ASSERT_TRUE(TickUntil([&] { return own.received().size() == 4; }));
    auto got = own.received();
    EXPECT_EQ(got[0], std::string("ABCD\x01\x02", 6));
    EXPECT_EQ(got[1], std::string("AB\0\0\x01\x02", 6));
    EXPECT_EQ(got[2], std::string("ABCD\x01\x02", 6));
    // The integer form is compared with a frame packed from the same payload and number: total
    // size, first two bytes and the payload at the end.
    std::string frame = NetHelper::PackMessage(std::string_view("payload"), 1001);
    EXPECT_EQ(got[3].size(), frame.size());
    EXPECT_TRUE(got[3].ends_with("payload"));
    EXPECT_EQ(got[3].substr(0, 2), frame.substr(0, 2)) << "the length field";
}

TEST_F(WebSocketTest, UnsetCallbackDropsTheEventAndAFailingOneEndsTheDrain) {
    WsTestServer own;
    auto* comp = NetWebSocketComp::CreateSocket();
    std::vector<std::string> texts;
    bool opened = false;
    comp->OnOpen([&](const std::string&) { opened = true; });
    comp->OnMessage([&](const std::string& s) {
        // The text is recorded before the throw, so the list shows that the callback did run for
        // "boom".
        texts.push_back(s);
        if (s == "boom") throw std::runtime_error("callback failed");
    });
    comp->Open(own.url());
    ASSERT_TRUE(TickUntil([&] { return opened; }));
    comp->Pause(true);
    comp->Send(std::string_view("dropped"));  // binary echo, no data callback yet
    ASSERT_TRUE(TickUntil([&] { return comp->queued() == 1; }));
    comp->Pause(false);
    engine.Tick();
    // The event has left the queue although no callback took it, which is why the OnData set next
    // finds nothing to deliver.
    EXPECT_EQ(comp->queued(), 0u);
    std::vector<std::string> data;
    comp->OnData([&](const std::string& s) { data.push_back(s); });
    TickFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(data.empty()) << "setting the callback later does not bring it back";

    comp->Pause(true);
    comp->Send(std::string_view("!text boom"));
    comp->Send(std::string_view("!text after"));
    ASSERT_TRUE(TickUntil([&] { return comp->queued() == 2; }));
    comp->Pause(false);
    // This frame delivers "boom", whose exception is logged and does not leave Tick. The drain
    // stops there and "after" stays queued for the next frame.
    engine.Tick();
    EXPECT_THAT(texts, ElementsAre("boom"));
    EXPECT_TRUE(Logged("callback failed"));
    engine.Tick();
    EXPECT_THAT(texts, ElementsAre("boom", "after"));
}

TEST_F(WebSocketTest, MalformedUrlRaisesAndLeavesTheComponentAsItWas) {
    WsTestServer own;
    auto* comp = NetWebSocketComp::CreateSocket();
    comp->Open(own.url());
    // Open has set the socket already, before the connection is up. Comparing it after each
    // refused URL shows that the failed call neither replaced nor dropped it.
    auto before = comp->webSocket();
    // In turn: a wrong scheme, no host, a port above 65535, no scheme at all, and a space in the
    // host.
    for (const char* url : {"http://127.0.0.1/", "ws://", "ws://127.0.0.1:99999/", "not a url", "ws://a b/"}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(comp->Open(url), std::invalid_argument);
        EXPECT_EQ(comp->webSocket(), before);
    }
}

TEST_F(WebSocketTest, IdleConnectionSendsAPingWithinFourAndAHalfSeconds) {
    WsTestServer own;
    auto* comp = NetWebSocketComp::CreateSocket();
    bool opened = false;
    comp->OnOpen([&](const std::string&) { opened = true; });
    comp->Open(own.url());
    ASSERT_TRUE(TickUntil([&] { return opened; }));
    // Taken once the test has seen the open event, a little after the connection really opened, so
    // the measured time can fall slightly short of 4000 ms. The bounds leave 500 ms on either
    // side.
    auto openedAt = std::chrono::steady_clock::now();
    // The pings come from the client's own timer: no frames are stepped here.
    while (own.pings() == 0 && std::chrono::steady_clock::now() - openedAt < std::chrono::milliseconds(4600)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto first = own.firstPing();
    ASSERT_TRUE(first) << "no ping within 4.6 s";
    auto after = std::chrono::duration_cast<std::chrono::milliseconds>(*first - openedAt).count();
    EXPECT_LE(after, 4500);
    EXPECT_GE(after, 3500) << "pings come every 4000 ms, not sooner";
}

TEST_F(WebSocketTest, SecureConnectionsVerifyTheServer) {
    auto ca = testpeers::MakeTestCa();
    WsTestServer tls(&ca);
    testpeers::TempDir dir("ca");
    // The client takes its CA as a file path, so the certificate has to be on disk, and the
    // directory must last until the second connection is up.
    testpeers::WriteFile(dir / "ca.pem", ca.caPem);

    // Against the system store the test CA is unknown: the handshake fails.
    auto* comp = NetWebSocketComp::CreateSocket();
    Events ev;
    ev.Attach(*comp);
    comp->Open(tls.url());
    ASSERT_TRUE(TickUntil([&] { return !ev.list.empty(); }));
    EXPECT_THAT(ev.list[0], HasSubstr("error:"));
    EXPECT_THAT(ev.list[0], HasSubstr("certificate verify failed"));

    // Set before the second socket is created and opened, so that its handshake is checked against
    // the test CA.
    engine::WebSocketClient::Configure({(dir / "ca.pem").string(), std::chrono::milliseconds(30000)});
    comp = NetWebSocketComp::CreateSocket();
    Events ok;
    ok.Attach(*comp);
    comp->Open(tls.url());
    // Sent without waiting for the open event: the message is held until the handshake is done, so
    // "open:" still comes first.
    comp->Send(std::string_view("!text secure hello"));
    ASSERT_TRUE(TickUntil([&] { return ok.list.size() >= 2; }));
    EXPECT_THAT(ok.list, ElementsAre("open:", "text:secure hello"));
}

}  // namespace
}  // namespace ardel
