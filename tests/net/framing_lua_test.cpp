// The framings as scripts use them: byte buffers as Lua strings, errors as Lua errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/lua_env.h"
#include "engine/base/log.h"

namespace ardel {
namespace {

// The frame is 4 + 2 + 5 = 11 bytes long. In a reply the payload comes out as errMsg, even with
// errCode 0. 258 is 0x0102, so the round trip would show it if the two directions disagreed on
// byte order.
TEST(FramingLuaTest, PackUnpackAndErrors) {
    // The sink is global: this one discards log output, and the last line takes it away again.
    engine::Log::SetSink([](const engine::LogEntry&) {});
    lua::LuaEnv env;
    EXPECT_EQ(env.Run<std::string>(R"(
        local frame = CS.VeskNetHelper.PackMessage("7", 3, "hello")  -- 4-byte id, 2-byte op, payload
        -- a reply: flag 1, op 3, errCode 0, then the payload
        local reply = string.char(1, 0, 3, 0, 0) .. "world"
        local r = CS.VeskNetHelper.UnpackMessage(reply)
        local n = CS.VeskNetHelper.bytesToint(CS.VeskNetHelper.intTobytes(258, string.rep("\0", 4), 0), 0)
        return #frame .. " " .. r.flag .. " " .. r.op .. " " .. r.errCode .. " " .. r.errMsg .. " " .. n
            .. " " .. CS.NetHelper.ConnectBytes("ab", "cd")
    )", "framing"),
              "11 1 3 0 world 258 abcd");
    EXPECT_THROW(env.Run("CS.VeskNetHelper.PackMessage('x', 1, 'm')", "bad"), lua::LuaError);
    // Two bytes are too few; the buffer given to intTobytes above has four.
    EXPECT_THROW(env.Run("CS.VeskNetHelper.bytesToint('ab', 0)", "short"), lua::LuaError);
    engine::Log::SetSink(nullptr);
}

}  // namespace
}  // namespace ardel
