// Scripts build and feed a scroll list: a template from the content's
// resources, a data table, selection through the bound properties and the
// OnChange event, the items' own bound members, and the argument errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tests/ui/scroll_list_fixture.h"

namespace ardel::scrolltest {
namespace {

using ::testing::HasSubstr;

// Drives the scroll list from Lua and compares values that the scripts join into one string. One
// test builds the whole view in script and loads its row template from a file; the others call
// Build and Fill first and then reach the list through the scene. Globals such as list, data and
// changes stay in the Lua environment, so a later chunk can check what an earlier one set up.
class ScrollListLuaTest : public ::testing::Test, public ScrollListFixture {
public:
    // The fixture base is constructed first, so the temp directory and the content path exist
    // here. The file's place under Resources gives the template the name "ui/Row" that the script
    // loads.
    ScrollListLuaTest() {
        const auto dir = tmp.path() / "content" / "Resources" / "ui";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Row.template.json") << ItemTemplate()->description().dump();
    }
    // The result is converted to a string, so chunks run for their effect end with return "".
    std::string Run(const std::string& code) { return env->Run<std::string>(code, "test"); }
};

TEST_F(ScrollListLuaTest, ScriptsBuildFeedAndSelect) {
    // Build is not called here, so the fixture's own list and listObj stay null and the checks go
    // through the Lua globals.
    Run(R"(
        local canvas = CS.SceneObject("Canvas")
        canvas:AddComponent("RectNode")
        canvas:AddComponent("Canvas")
        local view = CS.SceneObject("View", canvas)
        local vr = view:AddComponent("RectNode")
        vr.anchorMin = CS.Vector2(0, 0); vr.anchorMax = CS.Vector2(0, 0); vr.pivot = CS.Vector2(0, 1)
        vr.anchoredPosition = CS.Vector2(100, 600); vr.sizeDelta = CS.Vector2(100, 100)
        local sv = view:AddComponent("ScrollView")
        sv.horizontal = false
        local listObj = CS.SceneObject("Rows", view)
        local content = listObj:AddComponent("RectNode")
        content.anchorMin = CS.Vector2(0, 1); content.anchorMax = CS.Vector2(0, 1); content.pivot = CS.Vector2(0, 1)
        local grid = listObj:AddComponent("GridLayoutGroup")
        grid.constraint = 1; grid.constraintCount = 1; grid.spacing = CS.Vector2(0, 10)
        listObj:AddComponent("ToggleGroup")
        listObj:AddComponent("Components.Driver.ScrollListDriver")
        list = listObj:AddComponent("Components.ScrollList")
        sv.content = content
        changes = {}
        list.OnChange:AddListener(function(i) changes[#changes + 1] = i end)
        list.ItemRender = CS.ResManager.GetInstance():Load(CS.ResType.SceneTemplate, "ui/Row")
        data = {}
        for i = 1, 100 do data[i] = { name = "row" .. i } end
        list.DataProvider = data
        return ""
    )");
    Frames(3);
    // Two 50-pixel rows fill the 100-pixel view and one spare row makes three. ContentSize.y is 3
    // * (40 + 10) = 150, where 40 is the template's height, as the script sets no cell size.
    EXPECT_EQ(Run(R"(
        local first = list.sceneObject:GetChild(0):GetComponent("Assets.Scripts.Components.ScrollListItem")
        return list.ItemCount .. " " .. list.viewCount .. " " .. list.ContentSize.y .. " " .. list.ScrollSize.y ..
               " " .. tostring(list.DataProvider == data) .. " " .. first.Data.name .. " " .. first.Index ..
               " " .. tostring(first.IsSelected) .. " " .. table.concat(changes, ","))"),
              "100 3 150 100 true row1 0 true 0");
    // Lua tables count from 1 and list indices from 0, so index 2 reads "row3" and data[50] is
    // found at 49. The new empty table equals no entry, which clears the selection to -1.
    EXPECT_EQ(Run(R"(
        list.SelectedIndex = 2
        local a = list.SelectedItem.name
        list.SelectedItem = data[50]
        local b = list.SelectedIndex
        list.SelectedItem = {}
        return a .. " " .. b .. " " .. list.SelectedIndex .. " " .. tostring(list.SelectedItem) .. " " ..
               table.concat(changes, ","))"),
              "row3 49 -1 nil 0,2,49,-1");
    EXPECT_EQ(Run("list.DataProvider = nil; return tostring(list.DataProvider == data) .. ' ' .. list.ItemCount"),
              "true 100")
        << "an absent list is ignored";
    try {
        Run("list.DataProvider = 5");
        ADD_FAILURE() << "a number is no data list";
    } catch (const lua::LuaError& e) {
        EXPECT_THAT(e.what(), HasSubstr("DataProvider takes a list table or nil"));
    }
    // Fewer items than the view shows: the pool shrinks, the rest is hidden.
    Run("list.DataProvider = { 'a', 'b' }; return ''");
    Frames(3);
    // Two items leave 2 - 1 = 1 visible row. With the spare row that makes two objects, and the
    // last one shows index 1.
    EXPECT_EQ(Run("return list.ViewRowOrCol .. ' ' .. list.sceneObject.childCount .. ' ' .. list.realIndex"), "1 2 1");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ScrollListLuaTest, ItemsAndListAreScriptBoundComponents) {
    Build({"vertical", true, 1, 4});
    Fill();
    EXPECT_EQ(Run(R"(
        local list = CS.SceneObject.Find("List"):GetComponent("Components.ScrollList")
        local item = list.sceneObject:GetChild(1):GetComponent("Assets.Scripts.Components.ScrollListItem")
        local inst = item.luaScriptObj
        return item.scriptName .. " " .. tostring(item:IsKindOf(inst, "t.Item")) .. " " ..
               tostring(item:IsKindOf(inst, "t.Other")) .. " " .. tostring(item.toggleGroup == list.sceneObject:GetComponent("ToggleGroup")) ..
               " " .. tostring(item.toggle.isOn) .. " " .. item.Data)"),
              "t.Item true false true false d1");
    // Script-side marks go through the same steps: OnSelectChange only on a change.
    Calls();
    // The journal was emptied just before, so it holds just these three assignments. The second
    // IsSelected = true changes nothing and adds no entry.
    Run(R"(
        local item = CS.SceneObject.Find("List"):GetChild(1):GetComponent("Assets.Scripts.Components.ScrollListItem")
        item.IsSelected = true; item.IsSelected = true; item.Data = "x"
        return "")");
    EXPECT_THAT(Calls(), ::testing::ElementsAre("select 1 true", "data 1 x"));
}

TEST_F(ScrollListLuaTest, SetDataProviderCopiesAndLeavesTheScriptsTableAlone) {
    Build({"vertical", true, 1, 4});
    Fill();
    // The length of mine stays 5 after the second call, which shows that the list did not refill
    // the shared table in place. Passing the list its own table must also keep the contents:
    // clearing it before copying would lose "x" and "y".
    EXPECT_EQ(Run(R"(
        local list = CS.SceneObject.Find("List"):GetComponent("Components.ScrollList")
        local mine = { "a", "b", "c", "d", "e" }
        list.DataProvider = mine
        list:SetDataProvider({ "x", "y" })
        local copy = list.DataProvider
        local first = tostring(copy == mine) .. " " .. #mine .. " " .. #copy .. " " .. list.ItemCount
        list:SetDataProvider(copy)  -- its own table again: kept as it is
        local again = list.DataProvider
        return first .. " " .. tostring(again == copy) .. " " .. #again .. " " .. again[1] .. again[2])"),
              "false 5 2 2 true 2 xy");
}

}  // namespace
}  // namespace ardel::scrolltest
