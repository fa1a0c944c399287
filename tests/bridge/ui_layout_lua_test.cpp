// The layout components as scripts use them.
#include <gtest/gtest.h>

#include <string>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"

namespace ardel {
namespace {

// Builds layout objects from Lua, forces a rebuild and compares the resulting positions and sizes
// as text. Each test runs its chunks in a fresh environment, and ForceRebuildLayoutImmediate makes
// the results readable without a tick. The last test checks that bad numbers and a nil rect end in
// a script error with a telling message.
class UiLayoutLuaTest : public ::testing::Test {
public:
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "layout"); }
};

TEST_F(UiLayoutLuaTest, ScriptsBuildAGridAndRebuildItAtOnce) {
    // Three cells in two columns make two rows, 40 + 5 + 40 = 85 high. Filling starts at the lower
    // left, so items 1 and 2 take the lower row at y = -45, at x = 3 (the padding) and 3 + 100 +
    // 10 = 113, and item 3 goes above them at y = 0. The positions are read before the fitter is
    // added; the second rebuild then shrinks the height from 200 to the preferred 85. The closing
    // "21" is startCorner 2 followed by constraint 1.
    EXPECT_EQ(Run(R"(
        local list = CS.SceneObject("list")
        local rect = list:AddComponent("RectNode")
        rect.pivot = CS.Vector2(0, 1)
        rect.sizeDelta = CS.Vector2(300, 200)
        local grid = list:AddComponent("GridLayoutGroup")
        grid.cellSize = CS.Vector2(100, 40)
        grid.spacing = CS.Vector2(10, 5)
        grid.constraint = 1          -- fixed column count
        grid.constraintCount = 2
        grid.startCorner = 2         -- lower left
        grid.paddingLeft = 3
        local items = {}
        for i = 1, 3 do
            local o = CS.SceneObject("item" .. i, list)
            items[i] = o:AddComponent("RectNode")
        end
        CS.LayoutRebuilder.ForceRebuildLayoutImmediate(rect)
        local out = {}
        for i = 1, 3 do
            local p = items[i].anchoredPosition
            out[#out + 1] = p.x .. "," .. p.y
        end
        local fitter = list:AddComponent("ContentSizeFitter")
        fitter.verticalFit = 2       -- preferred size
        CS.LayoutRebuilder.ForceRebuildLayoutImmediate(rect)
        out[#out + 1] = "h" .. rect.rect.height .. " pref" .. grid.preferredHeight
        return table.concat(out, " ") .. " " .. grid.startCorner .. grid.constraint)"),
              "3,-45 113,-45 3,0 h85 pref85 21");
}

TEST_F(UiLayoutLuaTest, GroupsFittersAndElementsAsScriptsSetThem) {
    // The preferred widths and the gap take 30 + 40 + 10 = 80 of 200. The spare 120 goes to b, the
    // one child with a flexible width, which ends at 160 while a stays at 30. The picture ignores
    // the row's layout: Fit(300, 100) gives the ratio 3, and its width of 90 then sets the height
    // to 30. An unset minWidth reads -1, and childForceExpandHeight is still true because only the
    // width flag was turned off.
    EXPECT_EQ(Run(R"(
        local row = CS.SceneObject("row")
        local rect = row:AddComponent("RectNode")
        rect.sizeDelta = CS.Vector2(200, 50)
        local h = row:AddComponent("HorizontalLayoutGroup")
        h.spacing = 10
        h.childControlWidth = true
        h.childForceExpandWidth = false
        h.reverseArrangement = true
        local a = CS.SceneObject("a", row):AddComponent("RectNode")
        local b = CS.SceneObject("b", row)
        local bRect = b:AddComponent("RectNode")
        local e = b:AddComponent("LayoutElement")
        e.preferredWidth = 40
        e.flexibleWidth = 1
        local aElement = a.sceneObject:AddComponent("LayoutElement")
        aElement.preferredWidth = 30
        CS.LayoutRebuilder.ForceRebuildLayoutImmediate(rect)
        local pic = CS.SceneObject("pic", row)
        local picRect = pic:AddComponent("RectNode")
        picRect.sizeDelta = CS.Vector2(90, 10)
        pic:AddComponent("LayoutElement").ignoreLayout = true
        local f = pic:AddComponent("AspectRatioFitter")
        f.aspectMode = 1             -- width controls height
        f:Fit(300, 100)
        CS.LayoutRebuilder.ForceRebuildLayoutImmediate(picRect)
        return a.rect.width .. " " .. bRect.rect.width .. " " .. picRect.rect.height .. " " .. f.aspectRatio .. " " ..
               tostring(e.minWidth) .. " " .. tostring(h.childForceExpandHeight))"),
              "30 160 30 3 -1 true");
}

TEST_F(UiLayoutLuaTest, NumbersOutOfRangeAreScriptErrors) {
    struct Case {
        const char* code;
        const char* says;
    };
    // Each message is matched by a fragment, so the wording around it may change without breaking
    // the test.
    const Case cases[] = {
        {"CS.SceneObject('g'):AddComponent('GridLayoutGroup').startAxis = 2", "startAxis is 0 (horizontal) or 1 (vertical)"},
        {"CS.SceneObject('g'):AddComponent('VerticalLayoutGroup').childAlignment = -1", "childAlignment is 0"},
        {"CS.SceneObject('g'):AddComponent('ContentSizeFitter').horizontalFit = 7", "a fit is 0"},
        {"CS.SceneObject('g'):AddComponent('AspectRatioFitter').aspectRatio = -2", "aspectRatio must be a number above 0"},
        {"CS.LayoutRebuilder.ForceRebuildLayoutImmediate(nil)", "the rect is absent"},
    };
    for (const auto& c : cases) {
        try {
            // Run wants a string back, so a return is appended; the assignment before it has to
            // raise the error.
            Run(std::string(c.code) + " return ''");
            // Reached when nothing was thrown. It records a failure and the loop goes on to the
            // remaining cases.
            ADD_FAILURE() << c.code << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.code << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace ardel
