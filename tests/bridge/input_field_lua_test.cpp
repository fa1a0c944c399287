// A script's input field as a user types into it: each case of the table
// (in Lua) sets the field up, types through CS.Input a frame at a time, and
// reads back the text, the caret and what the label shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"

namespace ardel::lua {
namespace {

using namespace engine;

class InputFieldLuaTest : public ::testing::Test {
protected:
    InputFieldLuaTest() {
        engine.SetScreenSize(1280, 720);
        engine.CreateObject("canvas")->AddComponent<Canvas>();
        engine.Tick();
        Run(R"(
            function MakeField(name, y)
                local go = CS.SceneObject(name, CS.SceneObject.Find("canvas"))
                local rect = go:AddComponent("RectNode")
                rect.sizeDelta = CS.Vector2(300, 40)
                rect.anchoredPosition = CS.Vector2(0, y)
                go:AddComponent("Image")
                local label = CS.SceneObject("Text", go)
                local lr = label:AddComponent("RectNode")
                lr.anchorMin = CS.Vector2(0, 0)
                lr.anchorMax = CS.Vector2(1, 1)
                lr.sizeDelta = CS.Vector2(-16, 0)
                local text = label:AddComponent("Text")
                text.fontSize = 20
                text.raycastTarget = false
                local f = go:AddComponent("InputField")
                f.textComponent = text
                return f
            end
            field = MakeField("field", 0)
            return ""
        )");
    }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }

    Engine engine{std::make_unique<FixedClock>(0.02)};
    LuaEnv env;
};

TEST_F(InputFieldLuaTest, EditingCasesFromATable) {
    // steps: a text typed, or "key:NAME" (a press), "down:NAME" / "up:NAME"
    // (a held modifier); each step is one frame.
    Run(R"(
        local T = CS.InputField.ContentType
        cases = {
            {name = "insert in the middle", text = "abc", caret = 1, steps = {"X"}, want = "aXbc", at = 2},
            {name = "backspace at the start", text = "abc", caret = 0, steps = {"key:Backspace"}, want = "abc", at = 0},
            {name = "backspace at the end", text = "abc", caret = 3, steps = {"key:Backspace"}, want = "ab", at = 2},
            {name = "delete at the end", text = "abc", caret = 3, steps = {"key:Delete"}, want = "abc", at = 3},
            {name = "delete at the start", text = "abc", caret = 0, steps = {"key:Delete"}, want = "bc", at = 0},
            {name = "multibyte backspace", text = "adaé", caret = 4, steps = {"key:Backspace"}, want = "ada", at = 3},
            {name = "emoji backspace", text = "a😀", caret = 2, steps = {"key:Backspace"}, want = "a", at = 1},
            {name = "CJK typed", text = "", caret = 0, steps = {"日本", "語"}, want = "日本語", at = 3},
            {name = "delete takes a combining sequence", text = "e\u{301}x", caret = 0, steps = {"key:Delete"}, want = "x", at = 0},
            {name = "right steps over a combining mark", text = "e\u{301}x", caret = 0, steps = {"key:RightArrow", "Y"}, want = "e\u{301}Yx", at = 3},
            {name = "backspace takes one code point", text = "e\u{301}", caret = 2, steps = {"key:Backspace"}, want = "e", at = 1},
            {name = "select all replaces", text = "hello", caret = 5, steps = {"down:LeftControl", "key:A", "up:LeftControl", "Y"}, want = "Y", at = 1},
            {name = "shift selects, typing replaces", text = "hello", caret = 5,
             steps = {"down:LeftShift", "key:LeftArrow", "key:LeftArrow", "up:LeftShift", "p"}, want = "help", at = 4},
            {name = "shift+home selects to the start", text = "abc", caret = 2,
             steps = {"down:LeftShift", "key:Home", "up:LeftShift", "key:Delete"}, want = "c", at = 0},
            {name = "end then type", text = "abc", caret = 0, steps = {"key:End", "d"}, want = "abcd", at = 4},
            {name = "ctrl+left steps a word", text = "one two", caret = 7, steps = {"down:LeftControl", "key:LeftArrow", "up:LeftControl", "_"}, want = "one _two", at = 5},
            {name = "limit", limit = 3, text = "ab", caret = 2, steps = {"cde"}, want = "abc", at = 3},
            {name = "limit counts code points", limit = 2, text = "", caret = 0, steps = {"éé€"}, want = "éé", at = 2},
            {name = "integer refusals", type = T.IntegerNumber, text = "", caret = 0, steps = {"1a-2.5"}, want = "125", at = 3},
            {name = "integer minus first", type = T.IntegerNumber, text = "5", caret = 0, steps = {"-", "-"}, want = "-5", at = 1},
            {name = "decimal one point", type = T.DecimalNumber, text = "", caret = 0, steps = {"1.2.3x"}, want = "1.23", at = 4},
            {name = "alphanumeric", type = T.Alphanumeric, text = "", caret = 0, steps = {"ab_c!1é"}, want = "abc1", at = 4},
            {name = "name capitals", type = T.Name, text = "", caret = 0, steps = {"ada  lovelace1"}, want = "Ada Lovelace", at = 12},
            {name = "email", type = T.EmailAddress, text = "", caret = 0, steps = {"a@b@c..d e"}, want = "a@bc.de", at = 7},
            {name = "pin digits", type = T.Pin, text = "", caret = 0, steps = {"12ab3"}, want = "123", at = 3, shows = "***"},
            {name = "password masked", type = T.Password, text = "", caret = 0, steps = {"pé ss"}, want = "pé ss", at = 5, shows = "*****"},
            {name = "single line drops breaks", text = "", caret = 0, steps = {"a\nb"}, want = "ab", at = 2},
            {name = "multi-line return breaks", line = CS.InputField.LineType.MultiLineNewline, text = "ab", caret = 1,
             steps = {"key:Return"}, want = "a\nb", at = 2},
            {name = "read-only", readOnly = true, text = "ab", caret = 2, steps = {"c", "key:Backspace"}, want = "ab", at = 2},
        }
        function Setup(c)
            field:DeactivateInputField()
            field.lineType = c.line or CS.InputField.LineType.SingleLine
            field.contentType = c.type or T.Standard
            field.characterLimit = c.limit or 0
            field.readOnly = c.readOnly or false
            field.text = c.text
            field:ActivateInputField()
            field.caretPosition = c.caret
            return ""
        end
        function Step(c, i)
            local s = c.steps[i]
            local kind, name = s:match("^(%a+):(%w+)$")
            if kind == "key" then
                CS.Input.FeedKey(name, true)
                CS.Input.FeedKey(name, false)
            elseif kind == "down" then
                CS.Input.FeedKey(name, true)
            elseif kind == "up" then
                CS.Input.FeedKey(name, false)
            else
                CS.Input.FeedText(s)
            end
            return ""
        end
        function Check(c)
            local problems = {}
            if field.text ~= c.want then problems[#problems + 1] = "text " .. string.format("%q", field.text) end
            if field.caretPosition ~= c.at then problems[#problems + 1] = "caret " .. field.caretPosition end
            local shows = field.textComponent.text
            if shows ~= (c.shows or c.want) then problems[#problems + 1] = "label " .. string.format("%q", shows) end
            return table.concat(problems, ", ")
        end
        return ""
    )");
    const int count = std::stoi(Run("return tostring(#cases)"));
    ASSERT_GT(count, 20);
    for (int i = 1; i <= count; ++i) {
        const std::string c = "cases[" + std::to_string(i) + "]";
        SCOPED_TRACE(Run("return " + c + ".name"));
        Run("return Setup(" + c + ")");
        const int steps = std::stoi(Run("return tostring(#" + c + ".steps)"));
        for (int s = 1; s <= steps; ++s) {
            Run("return Step(" + c + ", " + std::to_string(s) + ")");
            engine.Tick();
        }
        EXPECT_EQ(Run("return Check(" + c + ")"), "");
    }
}

TEST_F(InputFieldLuaTest, EventsFocusAndTabReachScripts) {
    Run(R"(
        second = MakeField("second", -60)
        second.contentType = CS.InputField.ContentType.Password
        log = {}
        field.onValueChanged:AddListener(function(t) log[#log + 1] = "changed " .. t end)
        field.onSubmit:AddListener(function(t) log[#log + 1] = "submit " .. t end)
        field.onEndEdit:AddListener(function(t) log[#log + 1] = "end " .. t end)
        second.onEndEdit:AddListener(function(t) log[#log + 1] = "second end " .. t end)
        field:ActivateInputField()
        return tostring(field.isFocused) .. " " .. tostring(CS.EventSystem.currentSelectedObject == field.sceneObject)
    )");
    EXPECT_EQ(Run("CS.Input.FeedText('ab') return ''"), "");
    engine.Tick();
    // Tab moves on: the first field's edit ends, the second takes the text.
    Run("CS.Input.FeedKey('Tab', true) CS.Input.FeedKey('Tab', false) CS.Input.FeedText('pw') return ''");
    engine.Tick();
    EXPECT_EQ(Run("return tostring(field.isFocused) .. ' ' .. tostring(second.isFocused) .. ' ' .. second.text"),
              "false true pw");
    // Shift+Tab goes back; Return there submits and ends the edit; more text goes nowhere.
    Run(R"(
        CS.Input.FeedKey('LeftShift', true) CS.Input.FeedKey('Tab', true) CS.Input.FeedKey('Tab', false)
        CS.Input.FeedKey('LeftShift', false)
        return ''
    )");
    engine.Tick();
    Run("CS.Input.FeedText('c') CS.Input.FeedKey('Return', true) CS.Input.FeedKey('Return', false) CS.Input.FeedText('d') return ''");
    engine.Tick();
    EXPECT_EQ(Run("return table.concat(log, '|')"),
              "changed ab|end ab|second end pw|changed c|submit c|end c");
    EXPECT_EQ(Run("return tostring(field.isFocused) .. ' ' .. field.text"), "false c");
    // Return again on the selected field focuses it once more.
    Run("CS.Input.FeedKey('Return', true) CS.Input.FeedKey('Return', false) return ''");
    engine.Tick();
    EXPECT_EQ(Run("return tostring(field.isFocused) .. ' ' .. field.selectionAnchorPosition .. '-' .. field.selectionFocusPosition"),
              "true 0-1");
    // Escape ends the edit; copy and paste go through the clipboard, a password never does.
    Run(R"(
        CS.Input.FeedKey('LeftControl', true)
        CS.Input.FeedKey('C', true) CS.Input.FeedKey('C', false)
        CS.Input.FeedKey('LeftControl', false)
        CS.Input.FeedKey('Escape', true) CS.Input.FeedKey('Escape', false)
        return ''
    )");
    engine.Tick();
    EXPECT_EQ(Run("return tostring(field.isFocused) .. ' ' .. CS.Input.clipboard"), "false c");
    Run(R"(
        second:ActivateInputField()
        CS.Input.FeedKey('LeftControl', true)
        CS.Input.FeedKey('C', true) CS.Input.FeedKey('C', false)
        CS.Input.FeedKey('End', true) CS.Input.FeedKey('End', false)
        CS.Input.FeedKey('V', true) CS.Input.FeedKey('V', false)
        CS.Input.FeedKey('LeftControl', false)
        return ''
    )");
    engine.Tick();
    EXPECT_EQ(Run("return CS.Input.clipboard .. ' ' .. second.text .. ' ' .. second.textComponent.text"), "c pwc ***");
}

TEST_F(InputFieldLuaTest, OnlyAFocusedInteractableFieldTakesText) {
    Run("CS.Input.FeedText('lost') return ''");
    engine.Tick();
    EXPECT_EQ(Run("return field.text"), "");
    Run("field.interactable = false field:ActivateInputField() CS.Input.FeedText('no') return ''");
    engine.Tick();
    EXPECT_EQ(Run("return tostring(field.isFocused) .. field.text"), "false");
    EXPECT_THROW(Run("field.contentType = 42 return ''"), LuaError);
    EXPECT_THROW(Run("field.caretBlinkRate = -1 return ''"), LuaError);
}

}  // namespace
}  // namespace ardel::lua
