// ButtonEffect's looks under mouse input through the event system: press and
// release, the button turning non-interactable, labels set before the first
// frame, a script taking over the listener's press handler, and missing
// parts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_text.h"
#include "ui/visual/button_effect.h"

namespace ardel::ui {
namespace {

using namespace engine;

class ButtonEffectTest : public ::testing::Test {
public:
    ButtonEffectTest() {
        auto* canvas = engine.CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        btn = engine.CreateObject("btn", canvas);
        btn->AddComponent<RectNode>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 60});
        btn->AddComponent<Image>();
        button = btn->AddComponent<Button>();
        for (const char* name : {"Image_Normal", "Image_Disabled"}) Part(name)->AddComponent<Image>();
        for (const char* name : {"Text_Normal", "Text_Press", "Text_Disabled"}) Part(name)->AddComponent<Text>();
    }
    SceneObject* Part(const std::string& name) {
        auto* o = engine.CreateObject(name, btn);
        o->AddComponent<RectNode>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        return o;
    }
    // Which of the five parts are active, in the order of the constructor.
    std::string Look() const {
        std::string out;
        for (const char* name : {"Image_Normal", "Image_Disabled", "Text_Normal", "Text_Press", "Text_Disabled"}) {
            const SceneObject* o = btn->Find(name);
            out += o && o->activeSelf() ? '1' : '0';
        }
        return out;
    }
    void Mouse(bool down) {
        Input::Of(engine).FeedMousePosition({200, 130});
        Input::Of(engine).FeedMouseButton(0, down);
        engine.Tick();
    }
    Text* TextOf(const char* name) const { return btn->Find(name)->GetComponent<Text>(); }

    Engine engine{std::make_unique<FixedClock>(0.02)};
    SceneObject* btn = nullptr;
    Button* button = nullptr;
};

// Looks: Image_Normal Image_Disabled Text_Normal Text_Press Text_Disabled.
constexpr const char* kNormal = "10100";
constexpr const char* kPressed = "10010";
constexpr const char* kDisabled = "01001";

TEST_F(ButtonEffectTest, PressAndReleaseSwitchTheLabels) {
    auto* fx = btn->AddComponent<ButtonEffect>();
    engine.Tick();
    EXPECT_TRUE(fx->initialized());
    EXPECT_EQ(Look(), kNormal);
    EXPECT_FALSE(btn->Find("Image_Disabled")->GetComponent<Image>()->raycastTarget());
    Mouse(true);
    EXPECT_EQ(Look(), kPressed);
    Mouse(false);
    EXPECT_EQ(Look(), kNormal);
}

TEST_F(ButtonEffectTest, ANonInteractableButtonShowsTheDisabledLookNextFrameAndIgnoresPresses) {
    auto* fx = btn->AddComponent<ButtonEffect>();
    engine.Tick();
    fx->SetInteractable(false);
    EXPECT_FALSE(button->interactable());
    EXPECT_EQ(Look(), kNormal);  // the look follows on the next frame
    engine.Tick();
    EXPECT_EQ(Look(), kDisabled);
    Mouse(true);
    EXPECT_EQ(Look(), kDisabled);
    Mouse(false);
    EXPECT_EQ(Look(), kDisabled);
    fx->SetInteractable(true);
    engine.Tick();
    EXPECT_EQ(Look(), kNormal);

    struct Case {
        const char* state;
        const char* look;
    };
    const Case states[] = {{"Normal", kNormal}, {"Pressed", kPressed}, {"Disabled", kDisabled}, {"pressed", "10000"}};
    for (const auto& c : states) {
        fx->SetColor(c.state);
        EXPECT_EQ(Look(), c.look) << c.state;
    }
}

TEST_F(ButtonEffectTest, SetLabelAndSetInteractableBeforeTheFirstFrameTakeEffect) {
    auto* fx = btn->AddComponent<ButtonEffect>();
    fx->SetInteractable(false);
    EXPECT_FALSE(button->interactable());
    engine.Tick();
    EXPECT_EQ(Look(), kDisabled);
}

TEST_F(ButtonEffectTest, SetLabelBeforeTheFirstFrameLabelsAllThreeAndTheFieldAloneChangesNothing) {
    auto* fx = btn->AddComponent<ButtonEffect>();
    fx->SetLabel("Go");
    EXPECT_FALSE(fx->initialized());
    for (const char* name : {"Text_Normal", "Text_Press", "Text_Disabled"}) EXPECT_EQ(TextOf(name)->text, "Go") << name;
    lua::LuaEnv env;
    env.Run("local fx = CS.SceneObject.Find('canvas/btn'):GetComponent('ButtonEffect'); fx.label = 'Stop'", "test");
    EXPECT_EQ(fx->label, "Stop");
    EXPECT_EQ(TextOf("Text_Normal")->text, "Go");
    env.Run("CS.SceneObject.Find('canvas/btn'):GetComponent('ButtonEffect'):SetLabel('Stop')", "test");
    EXPECT_EQ(TextOf("Text_Press")->text, "Stop");
}

TEST_F(ButtonEffectTest, AScriptSettingTheListenersOnDownAfterTheFirstFrameReplacesThePressedLook) {
    btn->AddComponent<ButtonEffect>();
    engine.Tick();
    lua::LuaEnv env;
    env.Run(R"(
        pressedBy = nil
        CS.Kiv.UIEventListener.Get(CS.SceneObject.Find("canvas/btn")).onDown = function(go) pressedBy = go.name end
    )", "test");
    Mouse(true);
    EXPECT_EQ(env.Run<std::string>("return tostring(pressedBy)", "test"), "btn");
    EXPECT_EQ(Look(), kNormal);  // the press handler was replaced
    Mouse(false);
    EXPECT_EQ(Look(), kNormal);
}

TEST_F(ButtonEffectTest, MissingChildrenAreSkippedAndAMissingButtonFailsOnce) {
    engine.DestroyImmediate(btn->Find("Text_Press"));
    engine.DestroyImmediate(btn->Find("Image_Disabled"));
    btn->AddComponent<ButtonEffect>();
    engine.Tick();
    Mouse(true);
    EXPECT_EQ(Look(), "10000");  // no pressed label to show
    Mouse(false);
    EXPECT_EQ(Look(), "10100");

    std::vector<std::string> errors;
    const auto id = Log::AddListener([&](const LogEntry& e) {
        if (e.type == LogType::Exception || e.type == LogType::Error) errors.push_back(e.condition);
    });
    auto* lone = engine.CreateObject("lone", engine.Find("canvas"));
    lone->AddComponent<RectNode>();
    auto* fx = lone->AddComponent<ButtonEffect>();
    for (int i = 0; i < 3; ++i) engine.Tick();
    Log::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("ButtonEffect needs a Button"));
    EXPECT_FALSE(fx->enabled());
}

}  // namespace
}  // namespace ardel::ui
