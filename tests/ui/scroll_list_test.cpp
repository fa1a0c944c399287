// The recycling scroll list: the item pool it builds, the geometry of
// recycling in both orientations (which item object moves where, the
// content growing and shrinking by one row, the first and last rows, jumps
// of several rows), selection following the data index, the script hooks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "script/cs_lua_env_component.h"
#include "tests/ui/scroll_list_fixture.h"

namespace ardel::scrolltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the list by scrolling its content and comparing item objects, child order, content size
// and the journal kept by the Lua scripts. Most tests call Build, then Fill, which runs the frames
// the list needs to measure itself and create its pool. Scroll moves the content and ticks one
// frame, which gives the list one chance to recycle a row. Calls empties the journal as it reads
// it, so a bare call drops setup entries before the step under test.
class ScrollListTest : public ::testing::Test, public ScrollListFixture {};

TEST_F(ScrollListTest, PoolOfRowsPlusOneNamedAfterTheListWithRoomForExactlyThem) {
    // Build asks for two visible rows by default, so the pool is (2 + 1) * 1 = 3 objects.
    // realIndex is the index in the last slot, here 2, and the content is 3 * 50 = 150 pixels high
    // against a view of 100.
    Build({"vertical", true, 1, 10});
    Fill();
    ASSERT_EQ(listObj->childCount(), 3u);
    EXPECT_EQ(listObj->GetChild(0)->name(), "List_Item0");
    EXPECT_EQ(listObj->GetChild(1)->name(), "List_Item1");
    EXPECT_EQ(listObj->GetChild(2)->name(), "List_Item2");
    EXPECT_EQ(list->viewCount(), 3);
    EXPECT_EQ(list->realIndex(), 2);
    EXPECT_FLOAT_EQ(list->ContentSize().y, 3 * H);
    EXPECT_FLOAT_EQ(list->ScrollSize().y, 2 * H);
    EXPECT_FALSE(grid->enabled()) << "the list places the items itself once measured";
    EXPECT_EQ(content->pivot(), (Vector2{0, 1}));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ItemAt(k)->Index(), k);
    EXPECT_EQ(list->SelectedIndex(), 0);
    EXPECT_TRUE(ItemAt(0)->IsSelected());
    ExpectConsistent("after ResetAll");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ScrollListTest, DataShorterThanTheViewShrinksThePool) {
    struct Case {
        int defaultRows;
        int firstData, secondData;
        int rowsAfter;
        std::size_t objectsAfter;
    };
    // In the cases that end with a pool, the row count is the data length minus one and the pool
    // has one row more. Five items give 5 - 1 = 4 rows and 5 objects, even when the default is 2.
    const Case cases[] = {
        {-1, 2, 2, 1, 2},   // 2 items and 2 rows: 1 row, two objects
        {-1, 0, 5, -1, 0},  // after an empty list nothing is re-created
        {4, 0, 5, 4, 5},    // unless the default asks for more rows
        {2, 0, 5, 4, 5},    // length - 1 as well
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "default " << c.defaultRows << " data " << c.firstData << "," << c.secondData);
        Build({"vertical", true, 1, c.firstData});
        list->SetDefaultViewRowOrCol(c.defaultRows);
        list->SetItemRender(ItemTemplate());
        list->ShareDataProvider(Data(c.firstData));
        // The first data must settle before the second arrives, because the cases depend on the
        // pool that the first one leaves behind.
        Frames(3);
        list->ShareDataProvider(Data(c.secondData));
        Frames(3);
        EXPECT_EQ(list->ViewRowOrCol(), c.rowsAfter);
        EXPECT_EQ(listObj->childCount(), c.objectsAfter);
        EXPECT_EQ(list->ItemCount(), c.secondData);
        // The next round builds another Canvas in the same engine, so this one has to go first.
        eng->DestroyImmediate(eng->Find("Canvas"));
    }
}

// Scrolls forward one row at a time to the end, past it, and back to the
// start: each step moves exactly the row that left the view, and the
// content follows by one row.
class RecyclingGeometry : public ::testing::TestWithParam<Layout>, public ScrollListFixture {};

TEST_P(RecyclingGeometry, RowsMoveToTheOtherEndOneAtATime) {
    const Layout l = GetParam();
    Build(l);
    Fill();
    const int pool = l.cc * 3;
    // Rounds the item count up to whole rows. Ten items at three per row give 12 / 3 * 3 - 1 = 11,
    // so slots 10 and 11 have no data.
    const int lastSlot = (l.items + l.cc - 1) / l.cc * l.cc - 1;  // the last item slot of the last row
    ExpectConsistent("start");
    int steps = 0;
    while (list->realIndex() < lastSlot) {
        const std::string firstName = listObj->GetChild(0)->name();
        const int before = list->realIndex();
        Scroll(1);
        ++steps;
        ASSERT_EQ(list->realIndex(), before + l.cc) << "one row per step, step " << steps;
        // A row moves as a block and keeps its order, so its first object lands at pool - cc,
        // child 6 of 9 with three per row.
        EXPECT_EQ(listObj->GetChild(static_cast<std::size_t>(pool - l.cc))->name(), firstName)
            << "the first row went to the end";
        ExpectConsistent("forward step " + std::to_string(steps));
    }
    // The pool already covers three rows, so each remaining row takes one step: ten items in one
    // column need 10 - 3 = 7.
    EXPECT_EQ(steps, (l.items + l.cc - 1) / l.cc - 3);
    // Items past the data stay inactive; nothing moves past the end.
    for (int slot = l.items; slot <= lastSlot; ++slot) {
        // Counts back from the last child. With 10 items, three per row, slots 10 and 11 are
        // children 7 and 8. The loop does not run when the last row is full.
        EXPECT_FALSE(listObj->GetChild(static_cast<std::size_t>(pool - 1 - (lastSlot - slot)))->activeSelf());
    }
    EXPECT_NE(ItemShowing(l.items - 1), nullptr);
    // Movement is unrestricted, so the content can pass its end. The two steps out are undone
    // below, which puts the content back where the forward loop left it.
    Scroll(1);
    Scroll(1);
    EXPECT_EQ(list->realIndex(), lastSlot) << "no recycling past the last row";
    Scroll(-2);
    ExpectConsistent("back at the end");

    while (list->realIndex() > pool - 1) {
        const std::string lastName = listObj->GetChild(static_cast<std::size_t>(pool - 1))->name();
        const int before = list->realIndex();
        Scroll(-1);
        ASSERT_EQ(list->realIndex(), before - l.cc);
        EXPECT_EQ(listObj->GetChild(static_cast<std::size_t>(l.cc - 1))->name(), lastName) << "the last row went to the front";
        ExpectConsistent("backward, realIndex " + std::to_string(list->realIndex()));
    }
    for (int k = 0; k < pool; ++k) {
        EXPECT_TRUE(listObj->GetChild(static_cast<std::size_t>(k))->activeSelf()) << "re-activated on the way up";
        EXPECT_EQ(ItemAt(static_cast<std::size_t>(k))->Index(), k);
    }
    Scroll(-1);
    EXPECT_EQ(list->realIndex(), pool - 1) << "nothing moves before the first row";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Ten items in threes and nine in twos leave a partly filled last row, while the single-item
// layouts fill theirs. The layout name becomes part of the test name, so it must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, RecyclingGeometry,
                         ::testing::Values(Layout{"vertical1", true, 1, 10}, Layout{"vertical3", true, 3, 10},
                                           Layout{"horizontal1", false, 1, 7}, Layout{"horizontal2", false, 2, 9}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ScrollListTest, DataPushedOnlyToTheRowThatMoved) {
    Build({"vertical3", true, 3, 10});
    Fill();
    Calls();
    Scroll(1);
    // The object that showed index 0 was selected, so it loses its mark before it receives the
    // data of index 9.
    EXPECT_THAT(Calls(), ElementsAre("select 9 false", "data 9 d9"))
        << "indices 10 and 11 are past the data: made inactive, no data";
    EXPECT_FALSE(listObj->GetChild(7)->activeSelf());
    EXPECT_FALSE(listObj->GetChild(8)->activeSelf());
    Scroll(-1);
    // Going back, the row is refilled from its last item to its first. Only index 0 gets a select
    // entry, as it is the selected index.
    EXPECT_THAT(Calls(), ElementsAre("data 2 d2", "data 1 d1", "select 0 true", "data 0 d0"));
    EXPECT_TRUE(listObj->GetChild(0)->activeSelf());
    EXPECT_TRUE(listObj->GetChild(2)->activeSelf());
}

TEST_F(ScrollListTest, AJumpOfSeveralRowsIsCaughtUpOneRowPerNotification) {
    Build({"vertical", true, 1, 20});
    Fill();
    Scroll(4);  // four rows in one frame
    EXPECT_EQ(list->realIndex(), 3) << "one row in that notification";
    // Recycling waits for a scroll notification, so the content is nudged by one pixel (0.02 * 50)
    // three times. That gives the three missing steps, 3 + 3 = 6.
    for (int i = 0; i < 3; ++i) Scroll(0.02f);
    EXPECT_EQ(list->realIndex(), 6) << "one more on each following notification";
    ExpectConsistent("caught up");
    // The rows now cover the view: the item showing index 4 is at its top.
    auto* top = ItemShowing(4);
    ASSERT_NE(top, nullptr);
    const float viewTop = view->transform().position().y;
    const float itemTop = top->transform().position().y;
    // The content has moved 4.06 * 50 = 203 pixels and row 4 starts at 200, so its top stands 3
    // pixels above the view's top.
    EXPECT_NEAR(itemTop, viewTop + (4.06f * H - 4 * H), 0.01);

    Scroll(-4.06f);  // back to the start in one frame
    EXPECT_EQ(list->realIndex(), 5);
    for (int i = 0; i < 3; ++i) Scroll(-0.01f);
    EXPECT_EQ(list->realIndex(), 2);
    ExpectConsistent("back at the start");
}

TEST_F(ScrollListTest, RecreatingThePoolKeepsOneRecyclingStepPerNotification) {
    Build({"vertical", true, 1, 20});
    Fill();
    list->SetViewRowOrCol(2);  // two more measurement passes
    list->SetItemRender(ItemTemplate());
    Frames(3);
    // A second listener left by the repeated measuring would recycle more than one row for a
    // single movement.
    EXPECT_EQ(scrollView->onValueChanged.listenerCount(), 1u);
    const auto steps = list->recyclingSteps();
    Scroll(3);
    EXPECT_EQ(list->recyclingSteps(), steps + 1);
    for (int i = 0; i < 2; ++i) Scroll(0.01f);
    EXPECT_EQ(list->realIndex(), 5);
    // Towards the start too: one row per notification.
    Scroll(-3.02f);
    EXPECT_EQ(list->realIndex(), 4);
    // This holds although the list is still catching up: the check compares places with indices,
    // not with what the view shows.
    ExpectConsistent("after the jump back");
}

TEST_F(ScrollListTest, SelectionStaysWithTheDataIndex) {
    Build({"vertical", true, 1, 10});
    std::vector<int> changes;
    list->OnChange.AddListener([&](std::int32_t i) { changes.push_back(i); });
    Fill();
    EXPECT_THAT(changes, ElementsAre(0));
    Calls();
    ScrollListItem* item1 = ItemAt(1);
    list->SetSelectedIndex(1);
    EXPECT_THAT(changes, ElementsAre(0, 1));
    EXPECT_TRUE(item1->IsSelected());
    EXPECT_TRUE(item1->toggle()->isOn());
    EXPECT_FALSE(ItemAt(0)->IsSelected());
    EXPECT_THAT(Calls(), ElementsAre("select 0 false", "select 1 true"));

    Scroll(1);  // item 0 shows 3
    Scroll(1);  // item 1 shows 4: no longer selected
    EXPECT_EQ(item1->Index(), 4);
    EXPECT_FALSE(item1->IsSelected());
    EXPECT_FALSE(item1->toggle()->isOn()) << "the toggle follows, so a tap on it selects again";
    // Both scrolls are in the journal. Item 0 had already lost its mark when index 1 was selected,
    // so its move to index 3 adds no select entry.
    EXPECT_THAT(Calls(), ElementsAre("data 3 d3", "select 4 false", "data 4 d4"));
    Scroll(-1);  // index 1 comes back
    ASSERT_EQ(ItemShowing(1), item1);
    EXPECT_TRUE(item1->IsSelected());
    EXPECT_TRUE(item1->toggle()->isOn());
    EXPECT_THAT(Calls(), ElementsAre("select 1 true", "data 1 d1"));
    EXPECT_EQ(list->SelectedIndex(), 1);
    EXPECT_THAT(changes, ElementsAre(0, 1)) << "recycling raises no selection change";

    // The list's own selection of an index held by no item object.
    list->SetSelectedIndex(8);
    EXPECT_FALSE(item1->IsSelected());
    EXPECT_THAT(changes, ElementsAre(0, 1, 8));
}

TEST_F(ScrollListTest, SelectedIndexAndSelectedItem) {
    Build({"vertical", true, 1, 5});
    std::vector<int> changes;
    list->OnChange.AddListener([&](std::int32_t i) { changes.push_back(i); });
    Fill();
    list->SetSelectedIndex(0);
    EXPECT_THAT(changes, ElementsAre(0)) << "the same value raises nothing";
    EXPECT_EQ(list->SelectedItem().As<std::string>(), "d0");
    // The lookup goes by Lua equality, so a fresh string 'd3' finds index 3.
    list->SetSelectedItem(env->Run<lua::LuaRef>("return 'd3'", "v"));
    EXPECT_EQ(list->SelectedIndex(), 3);
    list->SetSelectedItem(env->Run<lua::LuaRef>("return 'absent'", "v"));
    EXPECT_EQ(list->SelectedIndex(), -1);
    EXPECT_THAT(changes, ElementsAre(0, 3, -1));
    EXPECT_EQ(list->SelectedItem().type(), LUA_TNIL);
    list->SetSelectedIndex(7);
    // The setter accepts 7 although there are five items, and the error comes when the item is
    // read. An index of -1 reads as nil instead.
    EXPECT_THROW(list->SelectedItem(), std::out_of_range);
}

TEST_F(ScrollListTest, TemplateWithoutItemComponentLeavesNoItemObjects) {
    Build({"vertical", true, 1, 10});
    const auto roots = eng->roots().size();
    list->SetItemRender(ItemTemplate(false));
    EXPECT_THAT(errors, ElementsAre("Error ScrollList:Item must has SelectableItem Component!"));
    EXPECT_EQ(listObj->childCount(), 0u);
    EXPECT_EQ(list->ItemRender(), nullptr);
    // SetItemRender creates an instance to inspect it, and one left behind would show up as an
    // extra root.
    EXPECT_EQ(eng->roots().size(), roots) << "the rejected instance is gone too";
}

TEST_F(ScrollListTest, ListScriptFillsEveryItemItself) {
    testsupport::WriteScript(tmp.path() / "content", "t.List", R"(
        local C = class("t.List")
        function C:UpdateChildren(index, trans) note("fill " .. index .. " " .. trans.sceneObject.name) end
        return C)");
    Build({"vertical", true, 1, 2}, 3, "t.List");
    EXPECT_TRUE(list->luaScriptObj().valid());
    EXPECT_EQ(list->csCompObj(), list);
    list->SetViewRowOrCol(3);
    list->SetItemRender(ItemTemplate());
    list->SetItemCount(2);  // two data items, four item objects
    Frames(3);
    auto calls = Calls();
    // All four objects get a fill call, including the two that end up inactive. The match is a
    // superset because the items' own scripts write init entries to the same journal.
    EXPECT_THAT(calls, ::testing::IsSupersetOf({"fill 0 List_Item0", "fill 1 List_Item1", "fill 2 List_Item2",
                                                "fill 3 List_Item3"}));
    EXPECT_THAT(calls, ::testing::Not(::testing::Contains(HasSubstr("data"))));
    EXPECT_FALSE(listObj->GetChild(2)->activeSelf());
    EXPECT_FALSE(listObj->GetChild(3)->activeSelf());
}

TEST_F(ScrollListTest, DestroyingTheListReleasesEveryScriptReference) {
    const std::size_t before = env->ownedRefs();
    Build({"vertical", true, 1, 10});
    Fill();
    EXPECT_GT(env->ownedRefs(), before);
    Calls();
    eng->DestroyImmediate(eng->Find("Canvas"));
    // One entry for each of the three pooled objects. The environment outlives the canvas here, so
    // the journal can still be read.
    EXPECT_THAT(Calls(), ElementsAre("destroy", "destroy", "destroy"));
    EXPECT_EQ(env->ownedRefs(), before);
}

TEST_F(ScrollListTest, ScriptResetReleasesTheListAndItsItemsFirst) {
    std::filesystem::create_directories(tmp.path() / "content" / "Scenes");
    std::ofstream(tmp.path() / "content" / "Scenes" / "Next.json") << R"({"objects": []})";
    Build({"vertical", true, 1, 10});
    Fill();
    // The fixture fetched env before this reset, so the checks below use the engine and the error
    // log rather than the journal.
    CSLuaEnvComponent::Create()->ResetLuaEnvAndLoadScene("Next", "");
    Frames(3);
    EXPECT_EQ(eng->Find("Canvas"), nullptr) << "the next scene is loaded";
    EXPECT_THAT(errors, ::testing::Not(::testing::Contains(HasSubstr("CSLuaBridge.Dispose"))))
        << "no reference into the old environment was left behind";
}

}  // namespace
}  // namespace ardel::scrolltest
