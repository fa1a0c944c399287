// The visual widgets from Lua, through the real bindings: a script sets an
// image's sprite (from an atlas the resource manager loads on request, and
// directly) and a text's text, and reads the rebuilt geometry.
#include <gmock/gmock.h>

#include <vector>

#include "bridge/lua_env.h"
#include "content/res_manager.h"
#include "content_fixture.h"
#include "engine/assets/image_codec.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite_atlas_registry.h"

namespace ardel {
namespace {

using testing::ContentFixture;

class UiVisualsLuaTest : public ContentFixture {
public:
    UiVisualsLuaTest() {
        engine.CreateObject("Ardel");
        engine.SetScreenSize(400, 300);
        std::vector<std::uint8_t> rgba(8 * 4 * 4, 255);
        Put(dir / "content/Resources/tarot/atlas/cards.png", engine::codec::EncodePNG(8, 4, rgba.data()));
        Put(dir / "content/Resources/tarot/atlas/cards.atlas.json",
            R"({"tag": "cards", "sprites": [{"name": "ace", "texture": "tarot/atlas/cards", "rect": [0, 0, 4, 4]},
                                             {"name": "king", "texture": "tarot/atlas/cards", "rect": [4, 0, 4, 4]}]})");
        env.Run(R"(
            ui = CS.SceneObject("ui")
            ui:AddComponent("Canvas")
            function uv(g, i) local v = g:GetVertex(i) return v[3] .. "," .. v[4] end
            function pos(g, i) local v = g:GetVertex(i) return v[1] .. "," .. v[2] end)",
                "setup");
    }
    ~UiVisualsLuaTest() override { engine::SpriteAtlasRegistry::Unregister("cards"); }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    lua::LuaEnv env;
};

TEST_F(UiVisualsLuaTest, ScriptChangesAnImagesSpriteAndSeesTheMeshChange) {
    // The resource manager answers the atlas request from "tarot/atlas/cards".
    env.Run(R"(
        rm = CS.ResManager.GetInstance()
        seen = {}
        rm:OnAtlas(function(tag) seen[#seen + 1] = tag end)
        img = CS.SceneObject("card", ui):AddComponent("Image")
        img.rectNode.sizeDelta = CS.Vector2(40, 20)
        img:Rebuild())",
            "image");
    EXPECT_EQ(Run("return uv(img, 0) .. ' ' .. uv(img, 2) .. ' ' .. tostring(img.sprite)"), "0,0 1,1 nil");
    EXPECT_EQ(Run("return tostring(img:SetSpriteFromAtlas('cards', 'king')) .. ' ' .. img.sprite.name .. ' ' .. seen[1]"),
              "true king cards");
    EXPECT_TRUE(Logged("ResManager++++ OnAtlasRequestedcards"));
    env.Run("img:Rebuild()", "rebuild");
    EXPECT_EQ(Run("return uv(img, 0) .. ' ' .. uv(img, 2) .. ' ' .. img.mainTexture.width"), "0.5,0 1,1 8");

    // Set directly from the registry's atlas; the frame's UI step rebuilds it.
    env.Run("img.sprite = CS.SpriteAtlasRegistry.Find('cards'):GetSprite('ace') img.preserveAspect = true", "ace");
    engine.Tick();
    EXPECT_EQ(Run("return uv(img, 2) .. ' ' .. pos(img, 0) .. ' ' .. pos(img, 2)"), "0.5,1 -10,-10 10,10");
    env.Run("img:SetNativeSize()", "native");
    EXPECT_EQ(Run("local s = img.rectNode.sizeDelta return s.x .. 'x' .. s.y"), "4x4");
    EXPECT_EQ(Run("local p = img.sprite.pivot local r = img.sprite.rect return p.x .. ' ' .. r[3]"), "0.5 4");
}

TEST_F(UiVisualsLuaTest, ScriptChangesATextsTextAndAlignment) {
    env.Run(R"(
        label = CS.SceneObject("label", ui):AddComponent("Text")
        label.rectNode.sizeDelta = CS.Vector2(100, 60)
        label.fontSize = 10
        label.text = "ab"
        label:Rebuild())",
            "text");
    // Glyphs of the default font: "ab" starts at the left edge, near the top.
    EXPECT_EQ(Run("local v = label:GetVertex(0) return label.vertexCount .. ' ' .. tostring(v[1] < -47) .. ' ' .."
                  " tostring(v[2] > 10) .. ' ' .. tostring(label.preferredWidth > 8 and label.preferredWidth < 16)"),
              "8 true true true");
    env.Run("label.text = 'a\\nbcd' label.alignment = CS.TextAnchor.LowerRight label:Rebuild()", "change");
    // Lower right: "a" above the second line, the last glyph ending at the right edge, the line at the bottom.
    EXPECT_EQ(Run("local a, d = label:GetVertex(0), label:GetVertex(14) return label.vertexCount .. ' ' .."
                  " tostring(a[2] > label:GetVertex(4)[2]) .. ' ' .. tostring(d[1] > 45 and"
                  " d[1] <= 50) .. ' ' .. tostring(label:GetVertex(4)[2] < -20)"),
              "16 true true true");
    EXPECT_EQ(Run("local ok, e = pcall(function() label.alignment = 9 end) return tostring(e)"),
              "alignment is 0..8 (CS.TextAnchor)");
}

TEST_F(UiVisualsLuaTest, ScriptDrivesAnInputFieldAndAMask) {
    env.Run(R"(
        local go = CS.SceneObject("field", ui)
        field = go:AddComponent("InputField")
        field.textComponent = CS.SceneObject("Text", go):AddComponent("Text")
        field.placeholder = CS.SceneObject("Hint", go):AddComponent("Text")
        field.characterLimit = 4
        got = {}
        local id = field:AddValueChangedListener(function(t) got[#got + 1] = "changed " .. t end)
        field:AddEndEditListener(function(t) got[#got + 1] = "ended " .. t end)
        field.text = "hello"
        field:EndEdit()
        field:RemoveValueChangedListener(id)
        field.text = "")",
            "field");
    EXPECT_EQ(Run("return table.concat(got, '|') .. ' ' .. tostring(field.placeholder.enabled)"),
              "changed hell|ended hell true");

    env.Run(R"(
        local box = CS.SceneObject("box", ui)
        mask = box:AddComponent("RectMask")
        local rn = box.transform
        rn.anchorMin = CS.Vector2(0, 0) rn.anchorMax = CS.Vector2(0, 0) rn.pivot = CS.Vector2(0, 0)
        rn.anchoredPosition = CS.Vector2(10, 10) rn.sizeDelta = CS.Vector2(50, 50)
        inside = CS.SceneObject("inside", box):AddComponent("Image")
        inside.rectNode.sizeDelta = CS.Vector2(400, 400))",
            "mask");
    EXPECT_EQ(Run("local r = CS.RectMask.ClipRectFor(inside) return r.x .. ' ' .. r.width .. ' ' .. "
                  "tostring(inside:Raycast(CS.Vector2(20, 20))) .. ' ' .. tostring(inside:Raycast(CS.Vector2(100, 100)))"),
              "10 50 true false");
}

}  // namespace
}  // namespace ardel
