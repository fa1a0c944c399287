// What scripts read back: a component's name after its object was renamed,
// and texels counted from the bottom row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/lua_env.h"
#include "engine/assets/assets.h"
#include "engine/scene/engine.h"

namespace ardel {
namespace {

class NamesAndPixelsLuaTest : public ::testing::Test {
public:
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "names"); }
};

TEST_F(NamesAndPixelsLuaTest, AComponentIsKnownByItsObjectsNameAtTheTime) {
    EXPECT_EQ(Run(R"(
        local o = CS.SceneObject("a")
        local early = o:AddComponent("Image")
        o.name = "b"
        local rect = o:AddComponent("RectNode")   -- replaces the plain transform
        local late = o:AddComponent("Text")
        o.name = "c"
        return table.concat({o.transform.name, early.name, rect.name, late.name}, " "))"),
              "c c c c");
}

TEST_F(NamesAndPixelsLuaTest, RowsCountFromTheBottom) {
    // Stored top row first: red on top, blue at the bottom.
    auto tex = std::make_shared<engine::Texture2D>("t", 2, 2);
    tex->SetPixel(0, 0, {255, 0, 0, 255});
    tex->SetPixel(0, 1, {0, 0, 255, 255});
    env.Globals().Set("tex", tex);
    EXPECT_EQ(Run(R"(
        local bottom, top = tex:GetPixel(0, 0), tex:GetPixel(0, 1)
        tex:SetPixel(1, 0, CS.Color(0, 1, 0, 1))
        return bottom[3] .. " " .. top[1])"),
              "1 1");
    EXPECT_EQ(tex->GetPixel(1, 1), (std::array<std::uint8_t, 4>{0, 255, 0, 255})) << "x 1 of the bottom row";
    EXPECT_THROW(Run("tex:GetPixel(0, 2)"), lua::LuaError);
    EXPECT_THROW(Run("tex:SetPixel(-1, 0, CS.Color(0, 0, 0))"), lua::LuaError);
}

}  // namespace
}  // namespace ardel
