// Scripts use the decoder, the view and the queue through CS.GifDecoder,
// CS.GifraImage and CS.GifraManager: decoding bytes, a view's load with a
// Lua callback and its play states, a queued request answered into Lua,
// and the cache release.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bridge/lua_env.h"
#include "tests/media/gifra_test_support.h"

namespace ardel::gif {
namespace {

using giftest::SolidGif;

// Seeds two GIFs before each test, one as a plain file and one in the view's local file cache, and
// publishes them to Lua as gifPath and url. Tests then run script snippets in the fixture's single
// Lua environment, so globals such as view, loaded and got carry over from one Run to the next.
// Between snippets, C++ ticks the engine to advance playback and the queue.
class GifraLuaTest : public ::testing::Test, public giftest::ViewFixture {
public:
    GifraLuaTest() {
        const std::string file = (dir.path() / "three.gif").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a script opens it.
        std::ofstream(file, std::ios::binary) << SolidGif({4, 0, 10}, 2);
        // With the bytes already at the URL's local path, the loads find a file and need no server
        // on that port.
        Put(kUrl, SolidGif({4, 4}, 0));
        Exec("gifPath = '" + file + "'; url = '" + kUrl + "'");
    }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    void Exec(const std::string& code) { env.Run(code, "test"); }

    static inline const std::string kUrl = "http://127.0.0.1:9/lua.gif";
    lua::LuaEnv env;
};

TEST_F(GifraLuaTest, DecodesBytesAndRaisesForDamagedOnes) {
    // The delay of 0 reads back as 0.10 s, while 4 hundredths stay 0.04. Decoding at width 2
    // halves 4x2 to 2x1.
    EXPECT_EQ(Run(R"(
        local f = io.open(gifPath, "rb")
        local bytes = f:read("*a")
        f:close()
        local gif = CS.GifDecoder.Decode(bytes)
        local small = CS.GifDecoder.Decode(bytes, 2)
        return gif.frameCount .. " " .. gif.loopCount .. " " .. gif.width .. "x" .. gif.height .. " " ..
               string.format("%.2f %.2f", gif:GetDelay(0), gif:GetDelay(1)) .. " " .. gif:GetTexture(2).width ..
               " " .. small.width .. "x" .. small.height
    )"),
              "3 2 4x2 0.04 0.10 4 2x1");
    EXPECT_EQ(Run("local ok, e = pcall(CS.GifDecoder.Decode, 'GIF89a junk'); return tostring(ok) .. ' ' .. tostring(e):sub(1, 8)"),
              "false not a GI");
    // Three frames give indexes 0 to 2, so 3 raises; without pcall the error reaches C++.
    EXPECT_THROW(Run("local gif = CS.GifDecoder.Decode(io.open(gifPath, 'rb'):read('*a')); return gif:GetTexture(3)"),
                 lua::LuaError);
}

TEST_F(GifraLuaTest, AViewLoadsCallsBackAndPlaysFromScript) {
    // The cached file loads within the call, so loaded is 1 before any tick.
    EXPECT_EQ(Run(R"(
        local o = CS.SceneObject("lua-view", CS.SceneObject.Find("canvas"))
        o:AddComponent("RectNode")
        o:AddComponent("RawImage")
        view = o:AddComponent("GifraImage")
        loaded = 0
        view:OnLoadedEnd(function(text) loaded = loaded + 1 end)
        view:SetGifOrPngFromUrl(url, true, false)
        return loaded .. " " .. tostring(view.nowState == CS.GifraImage.State.Playing) .. " " .. view.frameCount ..
               " " .. view.loopCount .. " " .. tostring(view.RImage.texture == view:GetFrameTexture(0))
    )"),
              "1 true 2 0 true");
    // Two 20 ms ticks add up to the first frame's 0.04 s.
    Ticks(2);
    EXPECT_EQ(Run("return tostring(view.m_gifTextureIndex)"), "1");
    EXPECT_EQ(Run("view:Pause(); local s = view.nowState; view:Resume(); view:Stop(); return s .. ' ' .. view.nowState"),
              "4 2");
    // The last 11 characters show ':' and '/' of the URL turned into '-'.
    EXPECT_EQ(Run("return CS.GifraImage.cacheFirstTexureFileCount .. ' ' .. view:GetLocalFilename(url):sub(-11)"),
              "1 1-9-lua.gif");
    // Drops the first textures but leaves the cached file bytes.
    Exec("CS.GifraImage.UnLoadCache()");
    EXPECT_EQ(Run("return CS.GifraImage.cacheFirstTexureFileCount .. ' ' .. CS.GifraImage.cacheImgFileCount"), "0 1");
}

TEST_F(GifraLuaTest, AQueuedRequestIsAnsweredIntoLua) {
    Exec(R"(
        got = nil
        local mgr = CS.GifraManager.GetInstance()
        mgr:EnterGifUrl(url, nil, nil, nil, function(config) got = config end)
    )");
    Ticks(3);
    // Without a view or width the cache key is 0, and the frames keep their own width of 4.
    EXPECT_EQ(Run("return got.frameCount .. ' ' .. got.width .. ' ' .. CS.GifraManager.GetInstance():CachedWidths(url)[1]"),
              "2 4 0");
}

}  // namespace
}  // namespace ardel::gif
