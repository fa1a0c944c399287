// The scroll list under scripted pointer input through the real event
// system: a drag recycles rows, a tap selects the item under the pointer
// (also an item object recycled away from the selected index), and a fast
// fling of an elastic view moves at most one row a frame and settles with
// the view covered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/input/input.h"
#include "tests/ui/scroll_list_fixture.h"

namespace ardel::scrolltest {
namespace {

using ::testing::ElementsAre;

class ScrollListInputTest : public ::testing::Test, public ScrollListFixture {
public:
    Input& input() { return Input::Of(*eng); }
    void MoveTo(float x, float y) {
        input().FeedMousePosition({x, y});
        eng->Tick();
    }
    void Button(bool down) {
        input().FeedMouseButton(0, down);
        eng->Tick();
    }
    void Tap(float x, float y) {
        MoveTo(x, y);
        Button(true);
        Button(false);
    }
};

TEST_F(ScrollListInputTest, DragRecyclesAndATapSelectsTheItemUnderThePointer) {
    Build({"vertical", true, 1, 10});
    std::vector<int> changes;
    list->OnChange.AddListener([&](std::int32_t i) { changes.push_back(i); });
    Fill();
    ASSERT_THAT(changes, ElementsAre(0));
    ScrollListItem* first = ItemAt(0);  // shows index 0, selected, its toggle on
    ASSERT_TRUE(first->toggle()->isOn());

    // The view's top edge is at y 600; drag the content up by 80 pixels
    // (the drag begins 10 pixels away from the press).
    MoveTo(150, 520);
    Button(true);
    for (float y = 530; y <= 610; y += 10) MoveTo(150, y);
    Button(false);
    EXPECT_NEAR(content->anchoredPosition().y, 80, 0.01);
    EXPECT_EQ(list->realIndex(), 3);
    ASSERT_EQ(first->Index(), 3) << "the first item object went below the last";
    ExpectConsistent("after the drag");

    // Index 3 shows 70..100 pixels below the view's top: tap it.
    Tap(150, 600 - 85);
    EXPECT_EQ(list->SelectedIndex(), 3);
    EXPECT_THAT(changes, ElementsAre(0, 3));
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(first->toggle()->isOn());

    // Index 1, on another item object, shows in the top 10 pixels.
    Tap(150, 600 - 5);
    EXPECT_EQ(list->SelectedIndex(), 1);
    EXPECT_THAT(changes, ElementsAre(0, 3, 1));
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(ItemShowing(1)->IsSelected());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ScrollListInputTest, AFastFlingMovesOneRowAFrameAndSettlesCovered) {
    Build({"vertical", true, 1, 40});
    scrollView->movementType = ScrollView::MovementType::Elastic;
    scrollView->inertia = true;
    Fill();
    MoveTo(150, 510);
    Button(true);
    int previous = list->realIndex(), most = 0;
    for (float y = 560; y <= 710; y += 50) {  // 2500 pixels a second
        MoveTo(150, y);
        most = std::max(most, std::abs(list->realIndex() - previous));
        previous = list->realIndex();
    }
    Button(false);
    for (int i = 0; i < 300; ++i) {
        eng->Tick();
        most = std::max(most, std::abs(list->realIndex() - previous));
        previous = list->realIndex();
    }
    EXPECT_EQ(most, 1) << "never more than one row a frame";
    EXPECT_GT(list->realIndex(), 3) << "the fling went past the first rows";
    EXPECT_EQ(scrollView->velocity(), (Vector2{0, 0})) << "settled";
    ExpectConsistent("settled");
    // The rows cover the view: the first item's top is at most one spacing
    // below the view's top edge, the last one's bottom at or below its bottom edge.
    const float p = content->anchoredPosition().y;
    const int firstIndex = list->realIndex() - 2;
    EXPECT_LE(static_cast<float>(firstIndex) * H, p + kSpaceY + 0.01f);
    EXPECT_GE(static_cast<float>(list->realIndex()) * H + kCellH, p + 2 * H - kSpaceY - 0.01f);
}

}  // namespace
}  // namespace ardel::scrolltest
