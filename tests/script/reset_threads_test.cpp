// A script reset with a live WebSocket connection and HTTP requests in
// flight, against real loopback peers: the reset completes, and what arrives
// afterwards reaches none of the old environment's callbacks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/http_client.h"
#include "net/net_websocket_comp.h"
#include "support/net_peers.h"
#include "tests/script/reset_fixture.h"

namespace ardel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using resettest::Probe;

using ResetThreadsTest = resettest::ResetFixture;

TEST_F(ResetThreadsTest, WebSocketWithScriptCallbacksSet) {
    testpeers::WsTestServer ws;  // echoes what it receives
    Env().Globals().Set("wsUrl", ws.url());
    Run(R"(
        sock = CS.NetWebSocket()
        for _, kind in ipairs({ "OnOpen", "OnClose", "OnError", "OnMessage", "OnData" }) do
            sock[kind](sock, function(s) CS.Test.Probe.Hit(kind .. " " .. #s) end)
        end
        sock:Open(wsUrl)
    )");
    ASSERT_TRUE(TickUntil([] { return !Probe::Take().empty(); }));  // the open event reached the script
    auto* comp = NetWebSocketComp::instance();
    ASSERT_NE(comp, nullptr);

    Reset();
    ExpectNewEnvironmentAndScene();
    EXPECT_THAT(LogLinesWith("CSLuaBridge.Dispose"), IsEmpty());

    // The connection outlives the reset; its events still come and are
    // drained, but the old callbacks are not called.
    ASSERT_EQ(NetWebSocketComp::instance(), comp);
    comp->Send(std::string_view("!text after reset"));
    comp->Send(std::string_view("binary after reset"));
    // Wait without ticking until both echoes are queued (a tick in between
    // would drain the first one), then drain them.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ws.received().size() < 2 || comp->queued() < 2) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(comp->queued(), 2u);
    eng->Tick();
    EXPECT_EQ(comp->queued(), 0u);
    comp->Close();
    TickUntil([&] { return ws.closesReceived() > 0; });
    eng->Tick();
    EXPECT_THAT(Probe::Take(), IsEmpty());
}

TEST_F(ResetThreadsTest, HttpRequestsInFlightWithScriptCallbacks) {
    testpeers::NginxServer nginx;
    Env().Globals().Set("fastUrl", nginx.url("/small.txt"));
    Env().Globals().Set("slowUrl", nginx.url("/slow/big.bin"));
    // The reset is asked for in the same chunk: the requests are in flight
    // when it runs at the end of the next frame.
    Run(R"(
        fast = CS.NormalHttpManager.HttpGetRequest(fastUrl, {}, function(resp)
            CS.Test.Probe.Hit("fast " .. tostring(resp.error))
        end)
        local mgr = CS.NetManagerCS()
        slow = CS.NormalHttpManager.NewHttpGet(slowUrl, {}, {}, function(resp)
            CS.Test.Probe.Hit("slow " .. tostring(resp.error))
        end)
        slow:SetTimeout(0.5)
        slow:Send()
        viaManager = mgr:_HttpGetRequest(fastUrl, {}, function(resp) CS.Test.Probe.Hit("manager") end)
    )");
    auto fast = Env().GetGlobal<std::shared_ptr<engine::HttpRequest>>("fast");
    auto slow = Env().GetGlobal<std::shared_ptr<engine::HttpRequest>>("slow");
    auto viaManager = Env().GetGlobal<std::shared_ptr<engine::HttpRequest>>("viaManager");
    ASSERT_TRUE(fast && slow && viaManager);

    Reset();
    ExpectNewEnvironmentAndScene();
    EXPECT_THAT(LogLinesWith("CSLuaBridge.Dispose"), IsEmpty());

    using State = engine::HttpRequest::State;
    ASSERT_TRUE(TickUntil([&] {
        return fast->state() == State::Done && slow->state() == State::Done && viaManager->state() == State::Done;
    }));
    eng->Tick();
    EXPECT_THAT(Probe::Take(), IsEmpty());
    // A completion whose callback is gone is no failure either.
    EXPECT_THAT(LogLinesWith("----------------------catch"), IsEmpty());

    // The new environment's requests still reach their callbacks.
    Env().Globals().Set("fastUrl", nginx.url("/small.txt"));
    Run(R"(CS.NormalHttpManager.HttpGetRequest(fastUrl, {}, function(resp) CS.Test.Probe.Hit("new " .. resp.text) end))");
    std::vector<std::string> hits;
    ASSERT_TRUE(TickUntil([&] {
        for (auto& h : Probe::Take()) hits.push_back(h);
        return !hits.empty();
    }));
    EXPECT_THAT(hits, ElementsAre("new hello from nginx\n"));
}

}  // namespace
}  // namespace ardel
