// UIButtonScale under real pointer input through the event system, at
// frames of 0.02 s: the press shrinks the object to scaleRate of its rest
// scale within 0.06 s, the release brings it back within 0.02 s, a release
// during the press tween still ends at the rest scale, and the scene field
// and the script binding reach it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/lua_env.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_node.h"
#include "script/register.h"
#include "ui/visual/ui_button_scale.h"

namespace ardel::ui {
namespace {

using namespace engine;

class UIButtonScaleTest : public ::testing::Test {
public:
    UIButtonScaleTest() {
        RegisterClasses();
        auto* canvas = engine.CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        button = engine.CreateObject("button", canvas);
        button->AddComponent<Image>();
        button->AddComponent<Button>();
        button->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {80, 40});
        scaler = button->AddComponent<UIButtonScale>();
        engine.Tick();  // Start: the rest scale
    }
    void Press(bool down) {
        auto& input = engine.Service<Input>();
        input.FeedMousePosition({100, 100});
        input.FeedMouseButton(0, down);
    }
    float ScaleX() const { return button->transform().localScale().x; }

    Engine engine{std::make_unique<FixedClock>(0.02)};
    SceneObject* button = nullptr;
    UIButtonScale* scaler = nullptr;
};

TEST_F(UIButtonScaleTest, PressShrinksWithin60msAndReleaseRestoresWithin20ms) {
    EXPECT_EQ(scaler->m_scale, (Vector3{1, 1, 1}));
    Press(true);
    engine.Tick();  // the press arrives; its tween steps from the next frame
    EXPECT_FLOAT_EQ(ScaleX(), 1.0f);
    engine.Tick();
    EXPECT_LT(ScaleX(), 1.0f);
    EXPECT_GT(ScaleX(), 0.9f);
    engine.Tick();
    engine.Tick();
    EXPECT_FLOAT_EQ(ScaleX(), 0.9f);
    EXPECT_FLOAT_EQ(button->transform().localScale().y, 0.9f);
    Press(false);
    engine.Tick();
    engine.Tick();
    EXPECT_FLOAT_EQ(ScaleX(), 1.0f);
}

TEST_F(UIButtonScaleTest, AReleaseDuringThePressTweenEndsAtTheRestScale) {
    Press(true);
    engine.Tick();
    engine.Tick();
    Press(false);
    for (int i = 0; i < 5; ++i) engine.Tick();
    EXPECT_FLOAT_EQ(ScaleX(), 1.0f);
}

TEST_F(UIButtonScaleTest, RestScaleAndRateFromTheSceneAndFromScripts) {
    button->transform().SetLocalScale({2, 2, 1});
    auto* other = engine.Instantiate(nlohmann::json::parse(R"({"name": "b2", "components": [
        {"type": "UIButtonScale", "fields": {"scaleRate": 0.5}}]})"));
    auto* s = other->GetComponent<UIButtonScale>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->scaleRate, 0.5f);
    other->transform().SetLocalScale({2, 2, 2});

    lua::LuaEnv env;
    env.Run(R"(
        local s = CS.SceneObject.Find("b2"):GetComponent("UIButtonScale")
        s:OnPointerDown()  -- before its first frame: the rest scale is taken now
    )", "test");
    for (int i = 0; i < 4; ++i) engine.Tick();
    EXPECT_EQ(s->m_scale, (Vector3{2, 2, 2}));
    EXPECT_FLOAT_EQ(other->transform().localScale().x, 1.0f);
    EXPECT_EQ(env.Run<double>("return CS.SceneObject.Find('b2'):GetComponent('UIButtonScale').scaleRate", "t"), 0.5);
    env.Run("CS.SceneObject.Find('b2'):GetComponent('UIButtonScale'):OnPointerUp()", "test");
    for (int i = 0; i < 2; ++i) engine.Tick();
    EXPECT_FLOAT_EQ(other->transform().localScale().x, 2.0f);
}

}  // namespace
}  // namespace ardel::ui
