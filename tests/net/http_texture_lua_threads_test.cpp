// A texture a script reads from an HTTP response is the script's: it outlives
// the response wrapper. Against a real nginx, from Lua.
#include <gtest/gtest.h>

#include "bridge/lua_env.h"
#include "content/texture_codec_utils.h"
#include "support/net_peers.h"
#include "tests/net/net_fixture.h"

namespace ardel {
namespace {

// Green is 50 * x, so the pixel read back later at (2, 1) must show 100. Blank pixels or another
// column would give a different number.
std::string Png(int w, int h) {
    engine::Texture2D tex("t", w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) tex.SetPixel(x, y, {200, static_cast<std::uint8_t>(50 * x), 20, 255});
    }
    return TextureCodecUtils::TextureEncodeToPNG(tex);
}

class HttpTextureLuaTest : public nettest::NetFixture {
public:
    lua::LuaEnv env;
};

TEST_F(HttpTextureLuaTest, TextureOutlivesTheResponseWrapperOfEitherManager) {
    testpeers::NginxServer nginx;
    testpeers::WriteFile(nginx.dir() / "htdocs/img.png", Png(3, 2));
    env.Globals().Set("url", nginx.url("/img.png"));
    // Both managers' wrappers; the wrapper is dropped as soon as the callback returns.
    const char* requests[] = {
        "CS.NormalHttpManager.HttpGetRequest(url, { DisableCache = 'true' }, onResp)",
        "CS.NetManagerCS():_HttpGetRequest(url, { DisableCache = 'true' }, onResp)",
    };
    // The setup chunk runs again for each manager. It clears tex, so the wait below cannot end on
    // the texture of the round before.
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        env.Run(R"(
            tex, again, wrappers = nil, nil, setmetatable({}, { __mode = "k" })
            function onResp(resp)
                wrappers[resp] = true
                tex = resp.texture
                again = resp.texture
            end
        )", "setup");
        env.Run(request, "request");
        // The callback runs while frames are ticking, so the script's global is polled between
        // them.
        ASSERT_TRUE(TickUntil([&] { return env.Run<bool>("return tex ~= nil", "wait"); }));
        // The wrappers table has weak keys, so it is empty once the response wrapper has been
        // collected. Only after that are the texture's size, pixel and encoding read. GetPixel
        // returns fractions, so 100 / 255 is scaled back by 255 and rounded.
        EXPECT_EQ(env.Run<std::string>(R"(
            local same = rawequal(tex, again)
            collectgarbage() collectgarbage()
            local gone = next(wrappers) == nil
            local png = CS.TextureCodecUtils.TextureEncodeToPNG(tex)
            return table.concat({ tostring(same), tostring(gone), tex.width, tex.height,
                                  math.floor(tex:GetPixel(2, 1)[2] * 255 + 0.5), tostring(#png > 8) }, " ")
        )", "read"),
                  "true true 3 2 100 true");
    }
}

}  // namespace
}  // namespace ardel
