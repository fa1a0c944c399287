// Layout groups and fitters, driven through the frame's UI rebuild step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/engine_classes.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/horizontal_vertical_layout_group.h"
#include "engine/ui/layout_element_override.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_node.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

// A child's rect measured from its parent's left and top edges (y downwards),
// whatever anchors and pivots put it there.
struct Box {
    // Edges stay in layout units relative to the parent, so a child that overflows its parent has
    // a negative left or top.
    float left, top, width, height;
};

// localPosition() is the child's pivot in the parent's space and rect() is measured from each
// node's own pivot, so adding the two gives an edge. For a 100x50 child with a centred pivot at
// (70, -55) in a panel whose pivot is its top-left corner, left is 70 - 50 - 0 = 20 and top is 0 -
// (-55 + 25) = 30. Rotation and scale are not taken into account. The parent must be a RectNode,
// since its pointer is used unchecked.
Box InParent(const RectNode& child) {
    const RectNode* parent = child.parent()->asRectNode();
    const Vector3 at = child.localPosition();
    return {at.x + child.rect().x - parent->rect().x, parent->rect().yMax() - (at.y + child.rect().yMax()),
            child.rect().width, child.rect().height};
}

// The four edges are separate non-fatal expectations, so one wrong layout reports every edge that
// is off. The tolerance absorbs float rounding from the pivot and anchor arithmetic.
void ExpectBox(const RectNode& child, Box want, const std::string& what) {
    const Box got = InParent(child);
    EXPECT_NEAR(got.left, want.left, 1e-3) << what << " left";
    EXPECT_NEAR(got.top, want.top, 1e-3) << what << " top";
    EXPECT_NEAR(got.width, want.width, 1e-3) << what << " width";
    EXPECT_NEAR(got.height, want.height, 1e-3) << what << " height";
}

class LayoutTest : public EngineTest {
public:
    // Registration comes before any test body, because SceneFieldsBuildLayouts and the template in
    // the grid re-layout test look component types up by name.
    LayoutTest() { RegisterEngineClasses(); }

    // A rect of this size with its pivot at its top-left corner, as a
    // recycling list's content has it.
    RectNode* Panel(Vector2 size, SceneObject* parent = nullptr) {
        // Both anchors lie on one point, so sizeDelta is the panel's size whatever its parent
        // measures. With the pivot at (0, 1) local y runs from 0 at the top down to -height, and a
        // later resize leaves the top-left corner where it is.
        auto* rn = engine.CreateObject("panel", parent)->AddComponent<RectNode>();
        rn->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, size);
        return rn;
    }
    // Creation order is sibling order, which the groups lay out by, so out[k] is child k of a
    // fresh panel. The names start again at item0 on each call, so a panel filled by two calls
    // holds duplicate names; tests keep the returned pointers instead of searching by name. No
    // layout element is added.
    std::vector<RectNode*> Children(RectNode* parent, int n, Vector2 size = {10, 10}) {
        std::vector<RectNode*> out;
        for (int i = 0; i < n; ++i) {
            auto* rn = engine.CreateObject("item" + std::to_string(i), parent->sceneObject())->AddComponent<RectNode>();
            rn->SetSizeDelta(size);
            out.push_back(rn);
        }
        return out;
    }
    // The default flexibleWidth of -1 gives the child no claim on leftover space: in the row
    // test's "only B is flexible" case, A and C stay at their preferred 50.
    LayoutElementOverride* Element(RectNode* node, float preferredWidth, float preferredHeight, float flexibleWidth = -1) {
        auto* e = node->sceneObject()->AddComponent<LayoutElementOverride>();
        e->SetPreferredWidth(preferredWidth);
        e->SetPreferredHeight(preferredHeight);
        e->SetFlexibleWidth(flexibleWidth);
        return e;
    }
};

// The expected cells as a picture: rows top to bottom separated by '/',
// child k drawn as the digit k at its column, '.' an empty cell.
struct GridCase {
    GridLayoutGroup::Constraint constraint;
    GridLayoutGroup::Axis axis;
    GridLayoutGroup::Corner corner;
    // One character stands for one child, so a picture can name at most ten children, 0 to 9.
    const char* cells;
};

// The picture is read from the top-left whatever the start corner: a right-hand corner mirrors the
// columns and a lower one mirrors the rows, while the block of used cells stays at the top-left of
// the rect. The flexible counts follow from what fits: three columns take 3*100 + 2*10 = 320 of
// 400 and a fourth would need 430; five rows take 5*50 + 4*5 = 270 of 300 and a sixth would need
// 325.
TEST_F(LayoutTest, GridPlacesEachChildAtItsCellForEveryCornerAxisAndConstraint) {
    using C = GridLayoutGroup::Constraint;
    using A = GridLayoutGroup::Axis;
    using K = GridLayoutGroup::Corner;
    // Seven children of 100x50 with spacing (10, 5) in a 400x300 rect: the
    // flexible grid holds 3 columns and 5 rows; the fixed ones use a count of 2.
    const GridCase cases[] = {
        {C::FixedColumnCount, A::Horizontal, K::UpperLeft, "01/23/45/6."},
        {C::FixedColumnCount, A::Horizontal, K::UpperRight, "10/32/54/.6"},
        {C::FixedColumnCount, A::Horizontal, K::LowerLeft, "6./45/23/01"},
        {C::FixedColumnCount, A::Horizontal, K::LowerRight, ".6/54/32/10"},
        {C::FixedColumnCount, A::Vertical, K::UpperLeft, "04/15/26/3."},
        {C::FixedColumnCount, A::Vertical, K::UpperRight, "40/51/62/.3"},
        {C::FixedColumnCount, A::Vertical, K::LowerLeft, "3./26/15/04"},
        {C::FixedColumnCount, A::Vertical, K::LowerRight, ".3/62/51/40"},
        {C::FixedRowCount, A::Horizontal, K::UpperLeft, "0123/456."},
        {C::FixedRowCount, A::Horizontal, K::UpperRight, "3210/.654"},
        {C::FixedRowCount, A::Horizontal, K::LowerLeft, "456./0123"},
        {C::FixedRowCount, A::Horizontal, K::LowerRight, ".654/3210"},
        {C::FixedRowCount, A::Vertical, K::UpperLeft, "0246/135."},
        {C::FixedRowCount, A::Vertical, K::UpperRight, "6420/.531"},
        {C::FixedRowCount, A::Vertical, K::LowerLeft, "135./0246"},
        {C::FixedRowCount, A::Vertical, K::LowerRight, ".531/6420"},
        {C::Flexible, A::Horizontal, K::UpperLeft, "012/345/6.."},
        {C::Flexible, A::Horizontal, K::UpperRight, "210/543/..6"},
        {C::Flexible, A::Horizontal, K::LowerLeft, "6../345/012"},
        {C::Flexible, A::Horizontal, K::LowerRight, "..6/543/210"},
        {C::Flexible, A::Vertical, K::UpperLeft, "05/16/2./3./4."},
        {C::Flexible, A::Vertical, K::UpperRight, "50/61/.2/.3/.4"},
        {C::Flexible, A::Vertical, K::LowerLeft, "4./3./2./16/05"},
        {C::Flexible, A::Vertical, K::LowerRight, ".4/.3/.2/61/50"},
    };
    for (const auto& c : cases) {
        // The enum values and the picture go into every message, since all the cases run inside
        // one test and a bare failure would not say which one broke.
        const std::string name = std::string("constraint ") + std::to_string(static_cast<int>(c.constraint)) + " axis " +
                                 std::to_string(static_cast<int>(c.axis)) + " corner " +
                                 std::to_string(static_cast<int>(c.corner)) + " " + c.cells;
        RectNode* list = Panel({400, 300});
        // Away from the origin, world corners differ from anchored positions, so the world check
        // below holds only after the list's own corner is subtracted.
        list->SetLocalPosition({37, 500, 0});
        auto* grid = list->sceneObject()->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({100, 50});
        grid->SetSpacing({10, 5});
        grid->SetConstraint(c.constraint);
        // The count is set for the flexible cases too, where it must have no effect: their
        // pictures show three columns or five rows, not two.
        grid->SetConstraintCount(2);
        grid->SetStartAxis(c.axis);
        grid->SetStartCorner(c.corner);
        const auto items = Children(list, 7);
        // The setters and new children do not move anything by themselves; the layout pass runs
        // inside the tick, so no position may be read before it.
        engine.Tick();

        int row = 0, col = 0, seen = 0;
        // Index 1 of the world corners is the top-left one, for the list here and for the items
        // below.
        const Vector3 listTopLeft = list->GetWorldCorners()[1];
        for (const char* p = c.cells; *p; ++p) {
            if (*p == '/') {
                ++row;
                col = 0;
                continue;
            }
            if (*p != '.') {
                const RectNode* item = items[static_cast<std::size_t>(*p - '0')];
                // The steps are cell plus spacing, 100 + 10 across and 50 + 5 down, with y
                // negative because local y points up. Child 4 in "0123/456." is at column 0, row
                // 1, so it belongs at (0, -55).
                const Vector2 want{110.0f * static_cast<float>(col), -55.0f * static_cast<float>(row)};
                EXPECT_EQ(item->anchoredPosition(), want) << name << " child " << *p;
                EXPECT_EQ(item->size(), (Vector2{100, 50})) << name << " child " << *p;
                // The grid overwrites the items' anchors and pivot with the top-left corner.
                // Without that, anchoredPosition would not be the cell's corner and the comparison
                // above would mean something else.
                EXPECT_EQ(item->anchorMin(), (Vector2{0, 1})) << name;
                EXPECT_EQ(item->anchorMax(), (Vector2{0, 1})) << name;
                EXPECT_EQ(item->pivot(), (Vector2{0, 1})) << name;
                // The anchored position is the item's top-left corner in the list's space.
                const Vector3 local = list->InverseTransformPoint(item->GetWorldCorners()[1]);
                EXPECT_NEAR(local.x, want.x, 1e-3) << name << " child " << *p;
                EXPECT_NEAR(local.y, want.y, 1e-3) << name << " child " << *p;
                const Vector3 world = item->GetWorldCorners()[1];
                EXPECT_NEAR(world.x - listTopLeft.x, want.x, 1e-3) << name;
                EXPECT_NEAR(world.y - listTopLeft.y, want.y, 1e-3) << name;
                ++seen;
            }
            ++col;
        }
        // Guards the table itself: a picture that left out a child would otherwise pass without
        // checking it.
        EXPECT_EQ(seen, 7) << name;
        // The list goes at once, with its items, so no later tick lays it out again beside the
        // next case's list.
        engine.DestroyImmediate(list->sceneObject());
    }
}

// Three children in two columns make two rows, so the block being aligned is 2*50 + 5 = 105 high,
// and its second row is half empty.
TEST_F(LayoutTest, GridSpacingPaddingAndChildAlignmentInALargerRect) {
    struct Case {
        TextAnchor alignment;
        float startX, startY;  // the first cell's left and top edges
    };
    // Two columns of 100x50 cells with spacing (10, 5) take 210x105; the rect
    // is 400x300 with padding left 20, right 10, top 30, bottom 0.
    const Case cases[] = {
        {TextAnchor::UpperLeft, 20, 30},
        {TextAnchor::UpperCenter, 100, 30},
        {TextAnchor::MiddleCenter, 100, 112.5f},
        {TextAnchor::LowerRight, 180, 195},
        {TextAnchor::MiddleLeft, 20, 112.5f},
    };
    // The padding leaves 370x270 for a 210x105 block, so 160 and 165 are free. Centring adds half
    // of that to the padding, 20 + 80 = 100 and 30 + 82.5 = 112.5; the lower right adds all of it,
    // giving 180 and 195.
    for (const auto& c : cases) {
        const std::string name = "alignment " + std::to_string(static_cast<int>(c.alignment));
        RectNode* list = Panel({400, 300});
        auto* grid = list->sceneObject()->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({100, 50});
        grid->SetSpacing({10, 5});
        grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
        grid->SetConstraintCount(2);
        grid->SetPaddingLeft(20);
        grid->SetPaddingRight(10);
        grid->SetPaddingTop(30);
        grid->SetChildAlignment(c.alignment);
        const auto items = Children(list, 3);
        engine.Tick();
        ExpectBox(*items[0], {c.startX, c.startY, 100, 50}, name + " child 0");
        ExpectBox(*items[1], {c.startX + 110, c.startY, 100, 50}, name + " child 1");
        // The third child wraps to the second row, below child 0 by one cell height plus the
        // vertical spacing.
        ExpectBox(*items[2], {c.startX, c.startY + 55, 100, 50}, name + " child 2");
        engine.DestroyImmediate(list->sceneObject());
    }
}

// The steps build on one another: each expectation depends on the list width and the set of active
// children left by the steps before it.
TEST_F(LayoutTest, GridRelaysOnChildrenAndSizeChangesAndDrivesItsChildrenOnlyWhileEnabled) {
    RectNode* list = Panel({330, 300});
    auto* grid = list->sceneObject()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    grid->SetSpacing({10, 5});
    auto items = Children(list, 4);
    engine.Tick();
    EXPECT_EQ(items[3]->anchoredPosition(), (Vector2{0, -55})) << "three columns fit";
    // drivenProperties() is a bit mask of the values a layout component currently owns, so single
    // flags are tested with a bitwise and.
    EXPECT_NE(items[0]->drivenProperties() & kDrivenAnchoredPositionX, 0u);
    EXPECT_NE(items[0]->drivenProperties() & kDrivenSizeDeltaY, 0u);

    // Two columns need 210 and three need 320, so at a width of 220 child 2 is the first to wrap.
    list->SetSizeDelta({220, 300});  // its own size: two columns now
    engine.Tick();
    EXPECT_EQ(items[2]->anchoredPosition(), (Vector2{0, -55}));

    items[0]->sceneObject()->SetActive(false);  // children changed: the rest move up
    engine.Tick();
    EXPECT_EQ(items[1]->anchoredPosition(), (Vector2{0, 0}));
    EXPECT_EQ(items[3]->anchoredPosition(), (Vector2{0, -55}));
    EXPECT_EQ(items[0]->drivenProperties(), 0u) << "an inactive child is no longer driven";

    // Disabled, the grid leaves its children where they are: the recycling
    // list moves them itself from then on.
    grid->SetEnabled(false);
    // Checked before any tick: disabling releases the children immediately, not at the next layout
    // pass.
    EXPECT_EQ(items[1]->drivenProperties(), 0u);
    items[1]->SetAnchoredPosition({0, -500});
    // Added while the grid is off, this child must keep its 7x7 size and its position through the
    // resize below, although adding a child and resizing would each re-lay an enabled grid.
    auto* late = Children(list, 1, {7, 7})[0];
    const Vector2 lateAt = late->anchoredPosition();
    list->SetSizeDelta({500, 300});
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(items[1]->anchoredPosition(), (Vector2{0, -500}));
    // An active grid 500 wide would fit four columns and put this child at (220, 0), so the old
    // position proves that no layout ran.
    EXPECT_EQ(items[3]->anchoredPosition(), (Vector2{0, -55}));
    EXPECT_EQ(late->size(), (Vector2{7, 7}));
    EXPECT_EQ(late->anchoredPosition(), lateAt);

    grid->SetEnabled(true);  // enabling lays everything out again
    engine.Tick();
    EXPECT_EQ(items[1]->anchoredPosition(), (Vector2{0, 0}));
    // Child 0 is still inactive, so the order is 1, 2, 3, late. Four columns take 430 of the 500,
    // which puts the late child in the fourth at 3*110 = 330.
    EXPECT_EQ(late->anchoredPosition(), (Vector2{330, 0}));
    EXPECT_EQ(late->size(), (Vector2{100, 50}));

    // Children destroyed or instantiated from a template re-lay it as well.
    engine.DestroyImmediate(items[1]->sceneObject());
    engine.Tick();
    EXPECT_EQ(items[2]->anchoredPosition(), (Vector2{0, 0}));
    auto* made = engine.Instantiate(nlohmann::json::parse(R"({"name": "made", "components": [{"type": "RectNode"}]})"), list->sceneObject());
    engine.Tick();
    // With child 1 gone, the active order is 2, 3, late, made, so the new object takes the fourth
    // column.
    EXPECT_EQ(made->transform().asRectNode()->anchoredPosition(), (Vector2{330, 0}));
}

TEST_F(LayoutTest, IgnoreLayoutTakesAChildOutOfTheGroup) {
    RectNode* list = Panel({400, 300});
    auto* grid = list->sceneObject()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    auto items = Children(list, 3);
    auto* e = items[0]->sceneObject()->AddComponent<LayoutElementOverride>();
    e->SetIgnoreLayout(true);
    engine.Tick();
    EXPECT_EQ(items[1]->anchoredPosition(), (Vector2{0, 0}));
    // An ignored child keeps its own size as well as giving up its cell, so the grid must not
    // write to it at all.
    EXPECT_EQ(items[0]->size(), (Vector2{10, 10}));
    e->SetIgnoreLayout(false);  // a child's layout marked: the group re-lays
    engine.Tick();
    EXPECT_EQ(items[1]->anchoredPosition(), (Vector2{100, 0}));
}

// Sizes come first from the preferred widths, then leftover space is split by flexible weight.
// With 300 available, 110 is left over; force expand gives A and C a weight of 1 beside B's 2, so
// they gain 27.5, 55 and 27.5. At a width of 100, padding and spacing take 40, and the remaining
// 60 gives each child 20. Reversing changes the order of placement, while each child keeps its own
// width.
TEST_F(LayoutTest, HorizontalGroupSharesTheRowByPreferredAndFlexibleSizes) {
    struct Case {
        const char* name;
        float width;
        bool forceExpand, reverse;
        float flexibleB;
        TextAnchor alignment;
        Box a, b, c;
    };
    // Padding 10 on every side, spacing 10; A, B and C prefer 50x40; the
    // row's preferred width is 190.
    const Case cases[] = {
        {"force expand: the 110 left over in shares 1:2:1", 300, true, false, 2, TextAnchor::UpperLeft,
         {10, 10, 77.5f, 40}, {97.5f, 10, 105, 40}, {212.5f, 10, 77.5f, 40}},
        {"only B is flexible and takes it all", 300, false, false, 2, TextAnchor::UpperLeft,
         {10, 10, 50, 40}, {70, 10, 160, 40}, {240, 10, 50, 40}},
        {"nothing flexible: the row sits by the alignment", 300, false, false, -1, TextAnchor::MiddleCenter,
         {65, 30, 50, 40}, {125, 30, 50, 40}, {185, 30, 50, 40}},
        {"too narrow: between min (0) and preferred", 100, false, false, -1, TextAnchor::UpperLeft,
         {10, 10, 20, 40}, {40, 10, 20, 40}, {70, 10, 20, 40}},
        {"reversed", 300, true, true, 2, TextAnchor::UpperLeft,
         {212.5f, 10, 77.5f, 40}, {97.5f, 10, 105, 40}, {10, 10, 77.5f, 40}},
    };
    for (const auto& c : cases) {
        RectNode* row = Panel({c.width, 100});
        auto* group = row->sceneObject()->AddComponent<HorizontalLayoutGroup>();
        group->SetPaddingLeft(10);
        group->SetPaddingRight(10);
        group->SetPaddingTop(10);
        group->SetPaddingBottom(10);
        group->SetSpacing(10);
        group->SetChildControlWidth(true);
        group->SetChildControlHeight(true);
        group->SetChildForceExpandWidth(c.forceExpand);
        // Without forced height the children stay at their preferred 40 instead of filling the 80
        // inside the padding, which leaves the 40 that MiddleCenter halves to reach a top of 30.
        group->SetChildForceExpandHeight(false);
        group->SetReverseArrangement(c.reverse);
        group->SetChildAlignment(c.alignment);
        auto items = Children(row, 3);
        Element(items[0], 50, 40);
        Element(items[1], 50, 40, c.flexibleB);
        Element(items[2], 50, 40);
        engine.Tick();
        ExpectBox(*items[0], c.a, std::string(c.name) + ": A");
        ExpectBox(*items[1], c.b, std::string(c.name) + ": B");
        ExpectBox(*items[2], c.c, std::string(c.name) + ": C");
        // Unlike the grid's cells, the children's pivot stays centred here, which is why positions
        // are compared as edges through ExpectBox and not as anchored positions.
        EXPECT_EQ(items[1]->pivot(), (Vector2{0.5f, 0.5f})) << c.name;
        // Preferred size does not depend on the row's actual width, so 3*50 + 2*10 + 2*10 = 190
        // must hold even in the 100-wide case.
        EXPECT_FLOAT_EQ(group->preferredWidth(), 190) << c.name;
        EXPECT_FLOAT_EQ(group->preferredHeight(), 60) << c.name;
        engine.DestroyImmediate(row->sceneObject());
    }
}

// The force-expand flags are not set here, so the expected boxes rely on their defaults. Alignment
// acts inside each child's share: A has 90 for a height of 30, so its top is 0, 30 or 60; B's
// share starts at 90 and has 60 to spare, giving 90, 120 or 150. The width is 120 - 5 - 15 = 100.
TEST_F(LayoutTest, VerticalGroupPositionsChildrenItDoesNotSizeAndFillsTheWidth) {
    struct Case {
        TextAnchor alignment;
        float topA, topB;
    };
    // Heights 30 and 50 kept (no height control); force-expand splits the
    // 120 left over: shares of 90 and 110, each child placed in its share.
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 90}, {TextAnchor::LowerLeft, 60, 150}, {TextAnchor::MiddleCenter, 30, 120}};
    for (const auto& c : cases) {
        RectNode* column = Panel({120, 200});
        auto* group = column->sceneObject()->AddComponent<VerticalLayoutGroup>();
        group->SetChildControlWidth(true);
        group->SetChildControlHeight(false);
        group->SetChildAlignment(c.alignment);
        group->SetPaddingLeft(5);
        group->SetPaddingRight(15);
        // Two calls, because Children gives one size to all it makes; A is created first and so
        // lies on top.
        auto* a = Children(column, 1, {10, 30})[0];
        auto* b = Children(column, 1, {10, 50})[0];
        engine.Tick();
        const std::string name = "alignment " + std::to_string(static_cast<int>(c.alignment));
        ExpectBox(*a, {5, c.topA, 100, 30}, name + " A");
        ExpectBox(*b, {5, c.topB, 100, 50}, name + " B");
        EXPECT_EQ(a->drivenProperties() & kDrivenSizeDeltaY, 0u) << "the height is the child's own";
        EXPECT_NE(a->drivenProperties() & kDrivenSizeDeltaX, 0u);
        EXPECT_NE(a->drivenProperties() & kDrivenAnchoredPositionY, 0u);
        engine.DestroyImmediate(column->sceneObject());
    }
}

// The fitter takes its size from the group on the same object: 10 + 40 + 5 + 60 + 10 = 125 high,
// and across, the widest child, 80.
TEST_F(LayoutTest, ContentSizeFitterSizesAGroupToItsContent) {
    RectNode* column = Panel({50, 50});
    auto* group = column->sceneObject()->AddComponent<VerticalLayoutGroup>();
    group->SetPaddingTop(10);
    group->SetPaddingBottom(10);
    group->SetSpacing(5);
    auto* fitter = column->sceneObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Children(column, 1, {30, 40});
    Children(column, 1, {80, 60});  // children without an element count their rect size
    engine.Tick();
    EXPECT_FLOAT_EQ(column->size().y, 125);
    EXPECT_FLOAT_EQ(column->size().x, 50) << "unconstrained";
    // Equality, not a bit test: the axis left unconstrained must not be driven, so the width stays
    // free for others to set.
    EXPECT_EQ(column->drivenProperties(), static_cast<std::uint32_t>(kDrivenSizeDeltaY));

    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    engine.Tick();
    EXPECT_FLOAT_EQ(column->size().x, 80);

    // A grid tells its size from the cell count: 3 columns, 7 children, 3 rows.
    RectNode* list = Panel({10, 10});
    auto* grid = list->sceneObject()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    grid->SetSpacing({10, 5});
    grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(3);
    auto* gridFitter = list->sceneObject()->AddComponent<ContentSizeFitter>();
    gridFitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    gridFitter->SetVerticalFit(ContentSizeFitter::FitMode::MinSize);
    auto items = Children(list, 7);
    engine.Tick();
    // Seven children in three columns need three rows: 3*100 + 2*10 = 320 by 3*50 + 2*5 = 160. The
    // height is fitted to the minimum size, so the grid's minimum must already count all its rows.
    EXPECT_EQ(list->size(), (Vector2{320, 160}));
    Children(list, 3);  // a fourth row
    engine.Tick();
    EXPECT_EQ(list->size(), (Vector2{320, 215}));
    // Child 6 opens the third row, two steps of 55 down. The list grew from 160 to 215 and this
    // must not have moved.
    EXPECT_EQ(items[6]->anchoredPosition(), (Vector2{0, -110})) << "the pivot at the top keeps the rows in place";

    // The author's LayoutElement answers before the group.
    auto* e = list->sceneObject()->AddComponent<LayoutElementOverride>();
    // Only the width is overridden; it replaces the 320 the grid itself reports.
    e->SetPreferredWidth(500);
    engine.Tick();
    EXPECT_FLOAT_EQ(list->size().x, 500);
}

// The ratio is width over height. Fitting takes the largest size of that ratio inside 400x200, so
// ratio 4 gives 400x100; enveloping takes the smallest that covers it, so ratio 4 gives 800x200.
TEST_F(LayoutTest, AspectRatioFitterModesAndTheSizeOfAPicture) {
    struct Case {
        AspectRatioFitter::AspectMode mode;
        float ratio;
        Vector2 size;
    };
    using M = AspectRatioFitter::AspectMode;
    // Inside a 400x200 parent, starting at 100x80.
    const Case cases[] = {
        {M::None, 2, {100, 80}},
        {M::WidthControlsHeight, 2, {100, 50}},
        {M::HeightControlsWidth, 0.5f, {40, 80}},
        {M::FitInParent, 1, {200, 200}},
        {M::FitInParent, 4, {400, 100}},
        {M::EnvelopeParent, 1, {400, 400}},
        {M::EnvelopeParent, 4, {800, 200}},
    };
    RectNode* parent = Panel({400, 200});
    for (const auto& c : cases) {
        auto* rn = engine.CreateObject("picture", parent->sceneObject())->AddComponent<RectNode>();
        rn->SetSizeDelta({100, 80});
        auto* fitter = rn->sceneObject()->AddComponent<AspectRatioFitter>();
        fitter->SetAspectRatio(c.ratio);
        fitter->SetAspectMode(c.mode);
        engine.Tick();
        const std::string name = "mode " + std::to_string(static_cast<int>(c.mode)) + " ratio " + std::to_string(c.ratio);
        EXPECT_NEAR(rn->size().x, c.size.x, 1e-3) << name;
        EXPECT_NEAR(rn->size().y, c.size.y, 1e-3) << name;
        // Only these two modes place the rect as well as size it. An enveloping 800x200 picture is
        // centred with its left edge at (400 - 800) / 2 = -200, outside the parent.
        if (c.mode == M::FitInParent || c.mode == M::EnvelopeParent) {
            const Box box = InParent(*rn);
            EXPECT_NEAR(box.left, (400 - c.size.x) / 2, 1e-3) << name << ": centred";
            EXPECT_NEAR(box.top, (200 - c.size.y) / 2, 1e-3) << name << ": centred";
        }
        engine.DestroyImmediate(rn->sceneObject());
    }

    auto* rn = engine.CreateObject("gif", parent->sceneObject())->AddComponent<RectNode>();
    rn->SetSizeDelta({120, 10});
    auto* fitter = rn->sceneObject()->AddComponent<AspectRatioFitter>();
    fitter->SetAspectMode(M::WidthControlsHeight);
    // Fit takes a picture's width and height and stores their ratio, 4:3 here, so a width of 120
    // gives a height of 90.
    fitter->Fit(640, 480);
    engine.Tick();
    EXPECT_FLOAT_EQ(rn->size().y, 90);
    fitter->Fit(0, 480);  // a picture without area says nothing about a ratio
    fitter->Fit(640, 0);
    engine.Tick();
    EXPECT_FLOAT_EQ(fitter->aspectRatio(), 640.0f / 480.0f);
    // An explicit ratio must be positive and anything else throws, whereas Fit quietly keeps the
    // previous ratio when given an empty picture.
    EXPECT_THROW(fitter->SetAspectRatio(0), std::out_of_range);
    EXPECT_THROW(fitter->SetAspectRatio(-1), std::out_of_range);

    rn->SetSizeDelta({240, 10});  // its own width changed: the height follows
    engine.Tick();
    EXPECT_FLOAT_EQ(rn->size().y, 180);
}

// There is no tick in this test, so the positions can only come from the direct call. The check
// before it shows that adding the children did not lay them out already.
TEST_F(LayoutTest, ForceRebuildLayoutImmediateLaysOutWithoutAFrame) {
    RectNode* list = Panel({400, 300});
    auto* grid = list->sceneObject()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    auto items = Children(list, 2);
    EXPECT_NE(items[1]->anchoredPosition(), (Vector2{100, 0})) << "not laid out before the pass";
    LayoutRebuilder::ForceRebuildLayoutImmediate(*list);
    EXPECT_EQ(items[1]->anchoredPosition(), (Vector2{100, 0}));
}

// Enums are stored as integers and vectors either as arrays or as x/y objects; both vector forms
// appear here. The element class is registered under the scene name LayoutElement, not its C++
// name.
TEST_F(LayoutTest, SceneFieldsBuildLayouts) {
    auto* obj = engine.Instantiate(nlohmann::json::parse(R"({"name": "list", "components": [
        {"type": "RectNode", "fields": {"pivot": [0, 1], "sizeDelta": [400, 300]}},
        {"type": "GridLayoutGroup", "fields": {"cellSize": [100, 50], "spacing": {"x": 10, "y": 5}, "startCorner": 1,
            "startAxis": 0, "constraint": 1, "constraintCount": 2, "paddingLeft": 4, "paddingTop": 6, "childAlignment": 0}},
        {"type": "ContentSizeFitter", "fields": {"horizontalFit": 2, "verticalFit": 2}}],
        "children": [{"name": "a", "components": [{"type": "RectNode"}]},
                     {"name": "b", "components": [{"type": "RectNode"},
                         {"type": "LayoutElement", "fields": {"ignoreLayout": true, "preferredWidth": 3}}]},
                     {"name": "c", "components": [{"type": "RectNode"}]}]})"));
    engine.Tick();
    auto* list = obj->transform().asRectNode();
    // The child b is ignored, so two cells remain: 4 + 2*100 + 10 = 214 wide and 6 + 50 = 56 high.
    // Had b counted, there would be a second row.
    EXPECT_EQ(list->size(), (Vector2{214, 56})) << "two columns of one row, with the padding";
    // Start corner 1 fills from the right, so a takes the second column at 4 + 110 = 114 and c the
    // first at 4.
    EXPECT_EQ(obj->Find("a")->transform().asRectNode()->anchoredPosition(), (Vector2{114, -6})) << "from the right";
    EXPECT_EQ(obj->Find("c")->transform().asRectNode()->anchoredPosition(), (Vector2{4, -6}));

    struct Bad {
        const char* json;
        const char* field;
    };
    // Each entry puts one field outside its accepted range, mostly by a single step: the four
    // corners are 0 to 3, so 4 is the first bad value. A zero ratio is refused on this path as it
    // is by the setter.
    const Bad bad[] = {
        {R"({"name": "bad", "components": [{"type": "GridLayoutGroup", "fields": {"startCorner": 4}}]})", "startCorner"},
        {R"({"name": "bad", "components": [{"type": "GridLayoutGroup", "fields": {"constraint": -1}}]})", "constraint"},
        {R"({"name": "bad", "components": [{"type": "HorizontalLayoutGroup", "fields": {"childAlignment": 9}}]})", "childAlignment"},
        {R"({"name": "bad", "components": [{"type": "ContentSizeFitter", "fields": {"verticalFit": 3}}]})", "verticalFit"},
        {R"({"name": "bad", "components": [{"type": "AspectRatioFitter", "fields": {"aspectMode": 5}}]})", "aspectMode"},
        {R"({"name": "bad", "components": [{"type": "AspectRatioFitter", "fields": {"aspectRatio": 0}}]})", "aspectRatio"},
    };
    for (const auto& b : bad) {
        try {
            engine.Instantiate(nlohmann::json::parse(b.json));
            // Reached only when Instantiate returns normally. It records a failure and lets the
            // loop go on, so the remaining entries are still tried.
            ADD_FAILURE() << b.json << " was accepted";
        } catch (const std::exception& e) {
            // Any exception type will do, but its message must name the offending field in quotes,
            // so that an error in a scene can be traced to its source.
            EXPECT_NE(std::string(e.what()).find(std::string("field '") + b.field + "'"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace ardel::engine::testing
