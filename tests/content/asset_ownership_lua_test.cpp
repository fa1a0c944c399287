// Assets that scripts hold stay alive through ResManager.UnloadUnusedAssets,
// whichever binding handed them out; once the script lets go they are
// released. Through the real bindings, from Lua.
#include <gmock/gmock.h>

#include "bridge/lua_env.h"
#include "content/res_manager.h"
#include "content/texture_codec_utils.h"
#include "content_fixture.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using testing::ContentFixture;

// The tests run Lua snippets against a real environment and a small content tree, and follow each
// asset from C++ through a weak pointer, which adds no owner of its own. The fixture writes the
// files that the kPaths table names, and that table drives the main test: load, hold, unload,
// check, drop, unload again, expect nothing left. The collector hook and UnloadDirectly are static
// in ResManager, so they outlast a test and the fixture's destructor has to put them back.
std::string Png(int w, int h) {
    engine::Texture2D tex("t", w, h);
    for (int y = 0; y < h; ++y) {
        // Column 1 gets red 40, which the Sprite.texture check needs to be above zero. In the
        // 8-wide atlas column 7 gives 280, which the cast wraps to 24.
        for (int x = 0; x < w; ++x) tex.SetPixel(x, y, {static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(30 * y), 9, 255});
    }
    return TextureCodecUtils::TextureEncodeToPNG(tex);
}

// A mono 16-bit WAV of four samples.
std::string Wav() {
    // Low byte first, as WAV stores numbers: 16000 is 0x3E80 and becomes 80 3E, and u32 adds 00 00
    // after it.
    auto u16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; };
    auto u32 = [&](unsigned v) { return u16(v & 0xffff) + u16(v >> 16); };
    // Eight bytes at two per sample make the four samples that the audio check expects. The
    // parentheses matter: braces would make a string of two characters.
    const std::string data(8, '\x10');
    // The byte rate and block size must agree with the rest: 8000 samples a second times 2 bytes
    // is 16000, and one mono 16-bit frame is 2 bytes.
    std::string body = "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16) + "data" +
                       u32(static_cast<unsigned>(data.size())) + data;
    // The size leaves out the RIFF tag and the size field itself: 44 here, for a file of 52 bytes.
    return "RIFF" + u32(static_cast<unsigned>(body.size())) + body;
}

// One kind of asset-returning call: what a script writes, and a check that
// reads the asset (raising if it is destroyed).
struct ReturnPath {
    // Also the key in the Lua table `held`, put between single quotes, so it must be unique and
    // hold no such quote.
    const char* name;
    // An expression, not a statement, since it is pasted after an assignment; it may use the
    // global `rm`.
    const char* load;
    // A boolean Lua expression over the local `v`, which is the held asset.
    const char* check;
};

// The image entries load separate files. Loading a path again gives the same object, so with a
// shared file one held entry would keep another's asset alive and hide a missing owner.
const ReturnPath kPaths[] = {
    {"LoadTexture", "rm:LoadTexture('art/tex')", "v.width == 3 and v.height == 5"},
    {"Load Texture", "rm:Load(CS.ResType.Texture, 'art/any')", "v.height == 5"},
    {"LoadSprite", "rm:LoadSprite('art/hero')", "v.rect[3] == 3 and v.texture.width == 3"},
    {"LoadFont", "rm:LoadFont('fonts/main')", "v.fontSize == 20"},
    {"Load Audio", "rm:Load(CS.ResType.Audio, 'sfx/beep')", "v.channels == 1 and v.samples == 4"},
    {"Load Material", "rm:Load(CS.ResType.Material, 'mats/plain')", "v.shader == 'Unlit'"},
    {"Load TextAsset", "rm:Load(CS.ResType.TextAsset, 'texts/hello')", "v.text == 'hello'"},
    {"Load SceneTemplate", "rm:Load(CS.ResType.SceneTemplate, 'ui/panel')", "v.name ~= nil"},
    // The bundle stays loaded throughout.
    {"bundle TextAsset", "rm:Load(CS.ResType.TextAsset, 'notes')", "v.text == 'from a bundle'"},
    {"AbLoader.LoadFromBundleImmediate", "CS.AbLoader.LoadFromBundleImmediate('vesk', 'banner')", "v.width == 2"},
    // Read from another asset the script does not keep.
    {"Sprite.texture", "rm:LoadSprite('art/cut').texture", "v.width == 3 and v:GetPixel(1, 0)[1] > 0"},
    {"SpriteAtlas:GetSprite", "rm:Load(CS.ResType.SpriteAtlas, 'tarot/atlas/cards'):GetSprite('king')",
     "v.rect[1] == 4 and v.texture.width == 8"},
};

class AssetOwnershipLuaTest : public ContentFixture {
public:
    AssetOwnershipLuaTest() {
        engine.CreateObject("Ardel");
        const fs::path res = dir / "content/Resources";
        // Width and height differ so that a check can tell them apart.
        for (const char* name : {"art/tex.png", "art/any.png", "art/hero.png", "art/cut.png"}) Put(res / name, Png(3, 5));
        Put(res / "fonts/main.font.json", R"({"fontNames": ["Sans"], "fontSize": 20})");
        Put(res / "sfx/beep.wav", Wav());
        Put(res / "mats/plain.mat.json", R"({"shader": "Unlit"})");
        Put(res / "texts/hello.txt", "hello");
        Put(res / "ui/panel.template.json", R"({"name": "Panel"})");
        Put(res / "tarot/atlas/cards.png", Png(8, 4));
        // King starts at x = 4, which the script reads as rect[1] because Lua counts from 1.
        Put(res / "tarot/atlas/cards.atlas.json",
            R"({"tag": "cards", "sprites": [{"name": "ace", "texture": "tarot/atlas/cards", "rect": [0, 0, 4, 4]},
                                             {"name": "king", "texture": "tarot/atlas/cards", "rect": [4, 0, 4, 4]}]})");
        Bundles({{"notes/Notes.txt", "from a bundle"}, {"banner/Banner.png", Png(2, 2)}}, "vesk");
        // A script's reference ends only when Lua collects the value that carries it, so the
        // release has to be able to run a full collection. The lambda captures this fixture and
        // must not outlive it.
        ResManager::SetGarbageCollector([this] { env.FullGC(); });
    }
    ~AssetOwnershipLuaTest() override {
        // This runs before the member `env` is destroyed, so the hook can't reach a dead
        // environment.
        ResManager::SetGarbageCollector(nullptr);
        // The last pass of the main test leaves this false.
        ResManager::UnloadDirectly = true;
    }
    // UnloadUnusedAssets from the script, then frames enough for either way
    // of releasing to have finished.
    void Unload() {
        env.Run("CS.ResManager.GetInstance():UnloadUnusedAssets()", "unload");
        for (int i = 0; i < 3; ++i) engine.Tick();
    }

    lua::LuaEnv env;
};

TEST_F(AssetOwnershipLuaTest, HeldAssetsSurviveTheReleaseAndGoOnceDropped) {
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "UnloadDirectly" : "release over frames");
        ResManager::UnloadDirectly = direct;
        // Both passes share one environment, so the second starts with a fresh `held` and loads
        // everything again.
        env.Run("rm = CS.ResManager.GetInstance() held = {}", "setup");
        std::vector<std::weak_ptr<engine::Asset>> weak;
        for (const auto& path : kPaths) {
            env.Run(std::string("held['") + path.name + "'] = " + path.load, path.name);
            // The shared pointer is a temporary that dies with this statement, leaving the test
            // without a strong reference.
            weak.push_back(env.Run<std::shared_ptr<engine::Asset>>(std::string("return held['") + path.name + "']", "get"));
            // A pointer already expired here would let the final expiry check pass without proving
            // anything.
            ASSERT_FALSE(weak.back().expired()) << path.name;
        }
        env.Run("collectgarbage()", "gc");  // the sprite and atlas the script did not keep go now
        Unload();
        for (std::size_t i = 0; i < std::size(kPaths); ++i) {
            const auto& path = kPaths[i];
            SCOPED_TRACE(path.name);
            // For LoadFont the chunk ends in "return tostring(v.fontSize == 20)", so a wrong value
            // comes back as "false".
            EXPECT_EQ(env.Run<std::string>(std::string("local v = held['") + path.name + "'] return tostring(" + path.check + ")",
                                           "check"),
                      "true");
            // The strong pointer lasts for one turn of the loop only; kept longer, it would hold
            // the asset past the drop below. Being alive is not enough, as an asset object can
            // remain while marked destroyed.
            auto live = weak[i].lock();
            ASSERT_NE(live, nullptr);
            EXPECT_FALSE(live->destroyed());
        }
        // Still the same objects: loading again gives what the script holds.
        EXPECT_TRUE(env.Run<bool>("return rawequal(rm:LoadTexture('art/tex'), held['LoadTexture']) and "
                                  "rawequal(rm:Load(CS.ResType.TextAsset, 'notes'), held['bundle TextAsset'])",
                                  "same"));

        env.Run("held = nil collectgarbage()", "drop");
        Unload();
        for (std::size_t i = 0; i < std::size(kPaths); ++i) EXPECT_TRUE(weak[i].expired()) << kPaths[i].name;
    }
}

TEST_F(AssetOwnershipLuaTest, AnAssetItsBundleDestroysReadsAsDestroyed) {
    // The text is read once before the unload to show that the asset was good, and pcall turns the
    // later error into a value the script can return.
    const auto result = env.Run<std::string>(R"(
        local note = CS.ResManager.GetInstance():Load(CS.ResType.TextAsset, 'notes')
        local before = note.text
        CS.AbLoader.UnLoadAllAB(true)
        local ok, err = pcall(function() return note.text end)
        return before .. " | " .. tostring(CS.Object.isNull(note)) .. " | " .. err
    )", "unload");
    EXPECT_EQ(result, "from a bundle | true | unload:5: attempt to access 'text' on a destroyed object");
}

TEST_F(AssetOwnershipLuaTest, TextureCodecTexturesAreTheScriptsOwnAndPassWhereTexturesGo) {
    env.Globals().Set("png", Png(3, 5));
    // The texture starts as 2 by 2 and takes the image's 3 by 5, while bytes that can't be decoded
    // leave the requested 4 by 1. The collection right after loading would take a texture that the
    // script did not own. The two escaped bytes are FF D8, the start of a JPEG.
    const auto result = env.Run<std::string>(R"(
        local codec = CS.TextureCodecUtils
        local t = codec.TextureLoadImage(2, 2, png)
        collectgarbage()
        local out = { t.width, t.height, tostring(codec.TextureEncodeToPNG(t) == png),
                      tostring(codec.TextureEncodeToJPG(t):sub(1, 2) == "\255\216") }
        -- a texture from the resource manager goes to the codec as well
        local loaded = CS.ResManager.GetInstance():LoadTexture('art/tex')
        out[#out + 1] = tostring(codec.TextureEncodeToPNG(loaded) == png)
        local ok, err = pcall(codec.TextureEncodeToPNG, CS.SceneObject("not a texture"))
        out[#out + 1] = err
        local undecodable = codec.TextureLoadImage(4, 1, "no image")
        out[#out + 1] = undecodable.width .. "x" .. undecodable.height
        return table.concat(out, " ")
    )", "codec");
    EXPECT_EQ(result,
              "3 5 true true true codec:10: bad argument #1 to 'TextureEncodeToPNG' (Texture2D expected, got SceneObject) 4x1");
}

}  // namespace
}  // namespace ardel
