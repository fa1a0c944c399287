// The networking classes as scripts use them, against real loopback peers:
// callbacks are Lua functions called on the main thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/lua_env.h"
#include "support/net_peers.h"
#include "tests/net/net_fixture.h"

namespace ardel {
namespace {

using ::testing::ElementsAre;

class NetLuaTest : public nettest::NetFixture {
public:
    lua::LuaEnv env;
    std::vector<std::string> Got() { return env.Run<std::vector<std::string>>("return got", "got"); }
};

TEST_F(NetLuaTest, WebSocketRoundTripAndHttpRequestFromLua) {
    testpeers::WsTestServer ws;  // echoes what it receives
    testpeers::NginxServer nginx;
    env.Globals().Set("wsUrl", ws.url());
    env.Globals().Set("httpUrl", nginx.url("/small.txt"));
    env.Run(R"(
        got = {}
        local sock = CS.NetWebSocket()
        sock:OnOpen(function() got[#got + 1] = "open"; sock:Send(CS.VeskNetHelper.PackMessage("5", 2, "hi")) end)
        sock:OnData(function(bytes) got[#got + 1] = "data " .. #bytes; sock:Close() end)
        sock:OnClose(function() got[#got + 1] = "close" end)
        sock:Open(wsUrl)
        CS.NormalHttpManager.HttpGetRequest(httpUrl, { DisableCache = "true" }, function(resp)
            got[#got + 1] = "http " .. resp.responseCode .. " " .. resp.text
        end)
        local later = CS.NormalHttpManager.NewHttpPost(httpUrl, { a = "1" }, {}, function(resp)
            got[#got + 1] = "later " .. tostring(resp.error ~= nil or resp.responseCode > 0)
        end)
        pending = later
    )", "net");
    ASSERT_TRUE(TickUntil([&] { return Got().size() >= 4; }));
    auto got = Got();
    std::sort(got.begin(), got.end());
    EXPECT_THAT(got, ElementsAre("close", "data 8", "http 200 hello from nginx\n", "open"));
    env.Run("pending:Send()", "send");
    ASSERT_TRUE(TickUntil([&] { return Got().size() >= 5; }));
    EXPECT_EQ(Got().back(), "later true");
}

TEST_F(NetLuaTest, CryptoHelpersFromLua) {
    EXPECT_EQ(env.Run<std::string>(R"(
        local md5 = CS.HttpUtil.GetMD5("abc")
        local ok, err = pcall(CS.RSAHelper.InitKey, "not a key")
        return md5 .. " " .. tostring(ok) .. " " .. tostring(CS.HttpUtil.NowUnix() > 1700000000)
    )", "crypto"),
              "900150983cd24fb0d6963f7d28e17f72 false true");
}

}  // namespace
}  // namespace ardel
