// The gradients' vertex colours (tables of quads, degenerate ones included),
// and the pager: page positions, snapping after drags fed as mouse input
// through the event system, the glide's timing, pageTo and the page-change
// callback from a script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_text.h"
#include "ui/visual/gradient.h"
#include "ui/visual/page_view.h"
#include "ui/visual/ui_can_hide_input_field.h"

namespace ardel::ui {
namespace {

using namespace engine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using Rgba = std::vector<int>;

// The colour 9,9,9,9 marks a vertex no gradient has touched, and uv0 repeats the position so that
// a change to either shows up.
std::vector<UIVertex> At(const std::vector<Vector2>& points) {
    std::vector<UIVertex> out;
    for (auto p : points) out.push_back(UIVertex{{p.x, p.y, 0}, {9, 9, 9, 9}, {p.x, p.y}});
    return out;
}

// A rect as the UI layer's triangle list gives it: bl tl tr, tr br bl.
std::vector<UIVertex> Quad(float x, float y, float w, float h) {
    // Six vertices with two corners repeated: slots 0 and 5 are the bottom-left, 1 the top-left, 2
    // and 3 the top-right, 4 the bottom-right. The expected colour lists below follow this order.
    return At({{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y + h}, {x + w, y}, {x, y}});
}

// Channels become ints so that a failed match prints numbers and not characters.
std::vector<Rgba> Colours(const std::vector<UIVertex>& v) {
    std::vector<Rgba> out;
    for (const auto& u : v) out.push_back({u.color.r, u.color.g, u.color.b, u.color.a});
    return out;
}

// The components under test need an owner, but the tests that call ModifyVertices directly need
// neither a canvas nor a tick.
class GradientTest : public ::testing::Test {
public:
    GradientTest() { obj = engine.CreateObject("g"); }
    Engine engine{std::make_unique<FixedClock>(0.02)};
    SceneObject* obj = nullptr;
};

// The mix t is a vertex's distance from the quad's top-left corner divided by the length of the
// diagonal. Channels are cut, not rounded: red at the bottom-left of the 100 x 50 quad is 200 * (1
// - 0.447) = 110.6, stored as 110.
TEST_F(GradientTest, DiagonalGradientColoursEachQuadFromItsTopLeftCorner) {
    auto* g = obj->AddComponent<Gradient2>();
    g->topColor = {200, 0, 100, 255};
    g->bottomColor = {0, 200, 100, 55};
    const Rgba top{200, 0, 100, 255}, bottom{0, 200, 100, 55};
    struct Case {
        const char* name;
        std::vector<UIVertex> verts;
        std::vector<Rgba> colours;
    };
    // The second quad lies far from the first, so a gradient measured over the whole list would
    // give other colours than the two identical sets expected. For a 10 x 10 quad t = 10 / 14.14 =
    // 0.707 at the two side corners.
    auto twoQuads = Quad(0, 0, 10, 10);
    for (const auto& v : Quad(200, 200, 10, 10)) twoQuads.push_back(v);
    // In the zero-height row the point (5, 3) sits in the bottom-right slot yet gets the half mix,
    // so the diagonal is taken from the extent of the points, here x 0 to 10, and not from that
    // slot.
    const Case cases[] = {
        // t = 100 / sqrt(12500) = 0.894 at the top-right, 50 / sqrt(12500) = 0.447 at the bottom-left.
        {"100 x 50 quad", Quad(0, 0, 100, 50),
         {{110, 89, 100, 165}, top, {21, 178, 100, 76}, {21, 178, 100, 76}, bottom, {110, 89, 100, 165}}},
        {"every quad its own gradient", twoQuads,
         {{58, 141, 100, 113}, top, {58, 141, 100, 113}, {58, 141, 100, 113}, bottom, {58, 141, 100, 113},
          {58, 141, 100, 113}, top, {58, 141, 100, 113}, {58, 141, 100, 113}, bottom, {58, 141, 100, 113}}},
        {"all six at one point: no diagonal, topColor", At({{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}),
         {top, top, top, top, top, top}},
        {"zero height: from the left end to the right", At({{0, 3}, {0, 3}, {10, 3}, {10, 3}, {5, 3}, {0, 3}}),
         {top, top, bottom, bottom, {100, 100, 100, 155}, top}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ModifyVertices recolours the list in place, so it works on a copy and the case keeps the
        // original for the comparison below.
        auto verts = c.verts;
        g->ModifyVertices(verts);
        EXPECT_THAT(Colours(verts), ElementsAreArray(c.colours));
        // Just the colours may change; position and uv0 have to come through as they were.
        for (std::size_t i = 0; i < verts.size(); ++i) {
            EXPECT_EQ(verts[i].position, c.verts[i].position);
            EXPECT_EQ(verts[i].uv0, c.verts[i].uv0);
        }
    }
}

// The diagonal gradient takes whole groups of six only, unlike the vertical one, which accepts a
// trailing part.
TEST_F(GradientTest, DiagonalGradientRefusesPartQuadsAndSleepsWhileDisabled) {
    auto* g = obj->AddComponent<Gradient2>();
    auto seven = Quad(0, 0, 10, 10);
    seven.push_back(seven[0]);
    const auto before = Colours(seven);
    EXPECT_THROW(g->ModifyVertices(seven), std::out_of_range);
    // The first six vertices form a complete quad, yet they keep their colours too, so the length
    // is refused before any vertex is written.
    EXPECT_EQ(Colours(seven), before);  // nothing half-done

    g->SetEnabled(false);
    auto quad = Quad(0, 0, 10, 10);
    g->ModifyVertices(quad);
    // A fresh Quad still has the 9,9,9,9 marker, so equality means the disabled component wrote
    // nothing.
    EXPECT_EQ(Colours(quad), Colours(Quad(0, 0, 10, 10)));
}

// Here t is the height of a vertex within its group of six, from 0 at the lowest to 1 at the
// highest. A quarter up, red is 255 * 0.25 = 63.75, cut to 63, and blue is 100 + 155 * 0.25 =
// 138.75, cut to 138.
TEST_F(GradientTest, VerticalGradientRunsFromTheLowestVertexToTheHighest) {
    auto* g = obj->AddComponent<Gradient>();
    g->topColor = {255, 255, 255, 255};
    g->bottomColor = {0, 0, 100, 255};
    const Rgba top{255, 255, 255, 255}, bottom{0, 0, 100, 255};
    struct Case {
        const char* name;
        std::vector<UIVertex> verts;
        std::vector<Rgba> colours;
    };
    // When all heights are equal there is no range to divide by, and the group takes bottomColor,
    // whereas the diagonal gradient falls back to topColor.
    const Case cases[] = {
        {"quad from y 0 to 10", Quad(0, 0, 4, 10), {bottom, top, top, top, bottom, bottom}},
        {"a vertex a quarter up", At({{0, 0}, {0, 10}, {4, 2.5f}, {4, 10}, {4, 0}, {0, 0}}),
         {bottom, top, {63, 63, 138, 255}, top, bottom, bottom}},
        {"flat: bottomColor", At({{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}}),
         {bottom, bottom, bottom, bottom, bottom, bottom}},
        {"a trailing part quad is shaded on its own", [] {
             auto v = Quad(0, 0, 4, 100);
             // These three heights span 0 to 8, so the middle one is at 4 / 8 and red becomes 127.
             // Measured against the first quad's 0 to 100 it would be almost bottomColor.
             for (const auto& u : At({{0, 0}, {0, 4}, {0, 8}})) v.push_back(u);
             return v;
         }(),
         {bottom, top, top, top, bottom, bottom, bottom, {127, 127, 177, 255}, top}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto verts = c.verts;
        g->ModifyVertices(verts);
        EXPECT_THAT(Colours(verts), ElementsAreArray(c.colours));
    }
}

// Runs the gradient through the graphic's own rebuild rather than by a direct call, so these
// checks need a canvas and a tick.
TEST_F(GradientTest, TheGraphicsRebuiltMeshCarriesTheGradientAndLosesItWhenDisabled) {
    obj->AddComponent<Canvas>();
    auto* box = engine.CreateObject("box", obj);
    auto* graphic = box->AddComponent<Graphic>();
    graphic->SetColor({1, 0, 0, 1});
    box->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 10});
    auto* g = box->AddComponent<Gradient>();
    engine.Tick();
    const auto& mesh = graphic->mesh();
    // The gradient works on a triangle list, so the mesh has six separate vertices here. Without
    // it the graphic keeps four and shares them through its indices.
    ASSERT_EQ(mesh.vertices.size(), 6u);
    ASSERT_EQ(mesh.indices.size(), 6u);
    for (const auto& v : mesh.vertices) {
        // The rect is 10 high, so y > 5 tells the top corners from the bottom ones. The default
        // colours, white above and black below, replace the graphic's red instead of tinting it.
        const Rgba want = v.position.y > 5 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
        EXPECT_EQ((Rgba{v.color.r, v.color.g, v.color.b, v.color.a}), want);
    }
    // Switching the component off has to make the graphic rebuild by itself, as nothing else about
    // the graphic changes before the tick.
    g->SetEnabled(false);
    engine.Tick();
    ASSERT_EQ(graphic->mesh().vertices.size(), 4u);  // the graphic's own quad again
    EXPECT_EQ(graphic->mesh().vertices[0].color, (Color32{255, 0, 0, 255}));
}

TEST_F(GradientTest, ScriptsSetColoursRecolourTheirOwnListsAndTheGraphicFollows) {
    obj->AddComponent<Canvas>();
    auto* box = engine.CreateObject("box", obj);
    auto* graphic = box->AddComponent<Graphic>();
    box->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 10});
    // Builds the plain mesh before the script adds the gradient, so the colours checked at the end
    // must come from a later rebuild.
    engine.Tick();
    lua::LuaEnv env;
    // A script vertex is a row of eight numbers with the colour in the last four, hence the concat
    // from 5. Three-number colours get alpha 255. The row at y = 5 is halfway between 0 and 10:
    // red (10 + 110) / 2 = 60, alpha (255 + 140) / 2 = 197.5, cut to 197.
    EXPECT_EQ(env.Run<std::string>(R"(
        local g = CS.SceneObject.Find("g/box"):AddComponent("Gradient")
        g.topColor = {10, 20, 30}
        g.bottomColor = {110, 120, 130, 140}
        local verts = { {0, 0, 0, 0, 1, 1, 1, 1}, {0, 10, 0, 1, 1, 1, 1, 1}, {4, 5, 1, 1, 1, 1, 1, 1} }
        g:ModifyVertices(verts)
        local t = g.topColor
        return table.concat(verts[1], ",", 5) .. " " .. table.concat(verts[2], ",", 5) .. " " ..
               table.concat(verts[3], ",", 5) .. " " .. table.concat(t, ",")
    )", "test"),
              "110,120,130,140 10,20,30,255 60,70,80,197 10,20,30,255");
    // Two channels are too few and 300 does not fit a byte. Both assignments fail with an error,
    // and the mesh below still shows 10,20,30, so a refused value leaves the old colour in place.
    EXPECT_THROW(env.Run("CS.SceneObject.Find('g/box'):GetComponent('Gradient').topColor = {1, 2}", "test"), lua::LuaError);
    EXPECT_THROW(env.Run("CS.SceneObject.Find('g/box'):GetComponent('Gradient').topColor = {1, 2, 300}", "test"),
                 lua::LuaError);
    engine.Tick();  // the colour change rebuilt the graphic
    ASSERT_EQ(graphic->mesh().vertices.size(), 6u);
    for (const auto& v : graphic->mesh().vertices) {
        EXPECT_EQ(v.color, v.position.y > 5 ? (Color32{10, 20, 30, 255}) : (Color32{110, 120, 130, 140}));
    }
}

// A pager 200 x 100 at (100, 100) on the screen, its content `pages` views wide.
class PageViewTest : public ::testing::Test {
public:
    // The frame length decides how many ticks a glide takes: at 0.05 s a quarter second is five.
    explicit PageViewTest(double frame = 0.05) : engine(std::make_unique<FixedClock>(frame)) {}
    // pagerFirst: a script that adds the pager before the scroll view.
    void Build(int pages, bool pagerFirst = false) {
        // The names matter, as tests look up "canvas" and "canvas/pager". A test that builds again
        // destroys the old canvas first.
        auto* canvasObj = engine.CreateObject("canvas");
        canvasObj->AddComponent<Canvas>();
        pagerObj = engine.CreateObject("pager", canvasObj);
        pagerObj->AddComponent<RectNode>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100});
        auto* contentObj = engine.CreateObject("content", pagerObj);
        auto* content = contentObj->AddComponent<RectNode>();
        // The view is 200 wide, so the content can scroll by 200 * (pages - 1) px: 600 for four
        // pages. Dividing a drag by that gives the normalized position.
        content->SetLayout({0, 0}, {0, 0}, {0, 0}, {0, 0}, {200.0f * static_cast<float>(pages), 100});
        for (int i = 0; i < pages; ++i) {
            auto* page = engine.CreateObject("page" + std::to_string(i), contentObj);
            page->AddComponent<Graphic>();
            page->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {200.0f * static_cast<float>(i), 0},
                                                     {200, 100});
        }
        // The pager has to find its scroll view in either order of adding, since the positions are
        // not worked out until the tick below.
        if (pagerFirst) pager = pagerObj->AddComponent<PageView>();
        scroll = pagerObj->AddComponent<ScrollView>();
        scroll->SetContent(content);
        // Without inertia and with clamped ends the scroll view does not drift on its own after a
        // release, so later movement comes from the pager's glide.
        scroll->vertical = false;
        scroll->inertia = false;
        scroll->movementType = ScrollView::MovementType::Clamped;
        if (!pagerFirst) pager = pagerObj->AddComponent<PageView>();
        pager->OnPageChanged = [this](std::int32_t i) { changes.push_back(i); };
        engine.Tick();  // Start: the page positions
    }
    Input& input() { return Input::Of(engine); }
    // One frame of mouse state; y = 150 is the middle of the pager, which spans 100 to 200.
    void Mouse(float x, bool down) {
        input().FeedMousePosition({x, 150});
        input().FeedMouseButton(0, down);
        engine.Tick();
    }
    // Press 20 px before `from`, so the drag (which starts past 10 px) begins
    // at `from`; move to `to`, release there.
    void Drag(float from, float to) {
        // The extra 20 px lie on the side away from the movement, so the second step already
        // points toward the target. For 300 to 240 the press is at 320, past the pager's right
        // edge but over the next page's graphic.
        const float back = to < from ? 20.0f : -20.0f;
        Mouse(from + back, true);
        Mouse(from, true);
        Mouse(to, true);
        // Read before the button goes up, because the release picks the page and starts the glide.
        released = scroll->horizontalNormalizedPosition();
        Mouse(to, false);
    }
    float Pos() const { return scroll->horizontalNormalizedPosition(); }
    // Ten frames of 0.05 s are 0.5 s, twice what a glide takes at the default speed.
    void Settle() {
        for (int i = 0; i < 10; ++i) engine.Tick();
    }

    Engine engine;
    SceneObject* pagerObj = nullptr;
    ScrollView* scroll = nullptr;
    PageView* pager = nullptr;
    std::vector<std::int32_t> changes;
    float released = -1;
};

TEST_F(PageViewTest, PagePositionsOneForEachChild) {
    struct Case {
        int pages;
        bool pagerFirst;
        std::vector<float> positions;
    };
    // With n pages the positions are i / (n - 1). For one page or none that formula has no usable
    // divisor, and the list is 0 and 1.
    const Case cases[] = {
        {4, false, {0.0f, 1.0f / 3, 2.0f / 3, 1.0f}},
        {3, true, {0.0f, 0.5f, 1.0f}},  // the scroll view came after the pager
        {1, false, {0.0f, 1.0f}},
        {0, false, {0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + (c.pagerFirst ? " pages, pager first" : " pages"));
        // Build() would otherwise leave two objects named "canvas"; the first row has none to
        // remove.
        if (SceneObject* old = engine.Find("canvas")) engine.DestroyImmediate(old);
        Build(c.pages, c.pagerFirst);
        EXPECT_THAT(pager->posList, ElementsAreArray(c.positions));
        // No page counts as current until the first snap or jump, which is why even a return to
        // page 0 is later reported as a change.
        EXPECT_EQ(pager->currentPageIndex, -1);
        EXPECT_TRUE(pager->stopMove);
    }
}

TEST_F(PageViewTest, ReleasesSnapToTheNearestPageOfTheProjectedPoint) {
    struct Case {
        const char* name;
        int pages;
        float sensitivity;
        float from, to;  // screen x of the press and of the release
        float atRelease;
        int page;
    };
    // The projected point is the release position plus sensitivity times the distance dragged. 60
    // px of 600 is 0.1, and 0.1 + 2 * 0.1 = 0.3 is nearest to 1/3. In the last row 90 px of 400 is
    // 0.225, projected to 2.475 and held to 1.
    const Case cases[] = {
        {"0 to 0.1, sensitivity 2: projected to 0.3, page 1", 4, 2, 300, 240, 0.1f, 1},
        {"0 to 0.1, sensitivity 0: back to page 0", 4, 0, 300, 240, 0.1f, 0},
        {"exactly halfway: the lower page", 2, 0, 250, 150, 0.5f, 0},
        {"just past halfway: the upper page", 2, 0, 250, 148, 0.51f, 1},
        {"projected past the end: clamped to the last page", 3, 10, 290, 200, 0.225f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.DestroyImmediate(engine.Find("canvas"));
        changes.clear();
        Build(c.pages);
        pager->sensitivity = c.sensitivity;
        Drag(c.from, c.to);
        EXPECT_NEAR(released, c.atRelease, 1e-5);
        // The index and the callback are settled at the release itself, before any glide frame;
        // the view arrives at the page only after Settle().
        EXPECT_EQ(pager->currentPageIndex, c.page);
        EXPECT_THAT(changes, ElementsAre(c.page));
        EXPECT_FALSE(pager->isDrag);
        Settle();
        EXPECT_FLOAT_EQ(Pos(), pager->posList[static_cast<std::size_t>(c.page)]);
        EXPECT_TRUE(pager->stopMove);
    }
}

// At 20 frames a second the default speed (4) lands on the fifth frame after
// the release: 0.25 s. Each frame eases from where the last one left off.
TEST_F(PageViewTest, TheGlideLandsAfterAQuarterSecondAndANewDragStopsIt) {
    Build(4);
    pager->sensitivity = 2;
    Drag(300, 240);  // to page 1 (1/3) from 0.1
    const float target = 1.0f / 3;
    std::vector<float> path;
    for (int i = 0; i < 5; ++i) {
        engine.Tick();
        path.push_back(Pos());
    }
    // Lerp from the previous position by t = 0.2, 0.4, 0.6, 0.8, 1.
    float expect = 0.1f;
    // The factor grows by 4 * 0.05 = 0.2 a frame but is applied to the remaining distance, so the
    // view goes 0.1, 0.147, 0.221, 0.289, 0.324 and then lands with factor 1.
    for (int i = 0; i < 4; ++i) {
        expect += (target - expect) * 0.2f * static_cast<float>(i + 1);
        EXPECT_NEAR(path[static_cast<std::size_t>(i)], expect, 1e-4) << "frame " << i + 1;
        EXPECT_FALSE(i < 4 && path[static_cast<std::size_t>(i)] == target);
    }
    // At factor 1 the view is on the page exactly, and stopMove shows that the glide has ended.
    EXPECT_FLOAT_EQ(path[4], target);
    EXPECT_TRUE(pager->stopMove);

    // Release toward page 2, then press and drag again during the glide.
    Drag(300, 240);
    engine.Tick();
    const float during = Pos();
    Mouse(240, true);
    Mouse(220, true);  // past the drag threshold: a new drag begins
    EXPECT_TRUE(pager->isDrag);
    const float held = Pos();
    // Six frames with a still pointer are longer than the whole five-frame glide, so a glide that
    // was still running would show up as movement.
    for (int i = 0; i < 6; ++i) Mouse(220, true);
    EXPECT_FLOAT_EQ(Pos(), held);  // the glide no longer moves the view
    EXPECT_GT(held, during);
}

// env belongs to the derived class, so it is destroyed before the engine and the pager that the
// scripts refer to.
class PageViewLuaTest : public PageViewTest {
public:
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    lua::LuaEnv env;
};

TEST_F(PageViewLuaTest, PageToJumpsTellsTheScriptOnceAndWarnsOutsideThePages) {
    Build(4);
    std::vector<std::string> warnings;
    // The listener refers to the local vector, so it has to be removed before the test returns.
    const auto id = Log::AddListener([&](const LogEntry& e) {
        if (e.type == LogType::Warning) warnings.push_back(e.condition);
    });
    // pageTo moves the view without a tick: the position read right after it is already 2/3.
    // Repeating page 2 is silent, and 4 and -1 leave the index at 2. A set OnPageChanged reads
    // back as true, not as the function.
    EXPECT_EQ(Run(R"(
        pv = CS.SceneObject.Find("canvas/pager"):GetComponent("PageView")
        heard = {}
        pv.OnPageChanged = function(index) heard[#heard + 1] = index end
        pv:pageTo(2)
        local first = pv.rect.horizontalNormalizedPosition
        pv:pageTo(2)
        pv:pageTo(4)
        pv:pageTo(-1)
        return string.format("%.4f %d %s %d %s", first, #heard, tostring(heard[1]), pv.currentPageIndex,
                             tostring(pv.OnPageChanged))
    )"),
              "0.6667 1 2 2 true");
    Log::RemoveListener(id);
    EXPECT_THAT(warnings, ElementsAre("页码不存在", "页码不存在"));
    EXPECT_FLOAT_EQ(Pos(), 2.0f / 3);
    // pv and heard are Lua globals, so they last from the earlier script. Two calls with the same
    // index add a single entry, the 0.
    EXPECT_EQ(Run("pv:SetPageIndex(0); pv:SetPageIndex(0); return #heard .. ' ' .. heard[2] .. ' ' .. #pv.posList"),
              "2 0 4");
}

TEST(UICanHideInputFieldTest, DoUpdateLabelShowsTheTextAgainAfterTheLabelWasHidden) {
    Engine engine{std::make_unique<FixedClock>(0.02)};
    engine.CreateObject("canvas")->AddComponent<Canvas>();
    auto* fieldObj = engine.CreateObject("field", engine.Find("canvas"));
    fieldObj->AddComponent<RectNode>();
    auto* label = engine.CreateObject("Text", fieldObj)->AddComponent<Text>();
    auto* placeholder = engine.CreateObject("Hint", fieldObj)->AddComponent<Text>();
    auto* field = fieldObj->AddComponent<UICanHideInputField>();
    field->SetTextComponent(label);
    field->SetPlaceholder(placeholder);
    // The field stores the text itself. Emptying the label below changes just what is shown, and
    // that stored text is what DoUpdateLabel can restore.
    field->SetText("hello");
    label->SetText("");  // a script hid the label
    placeholder->SetEnabled(true);
    lua::LuaEnv env;
    // No tick follows, so the call has to update the label at once.
    env.Run("CS.SceneObject.Find('canvas/field'):GetComponent('UICanHideInputField'):DoUpdateLabel()", "test");
    EXPECT_EQ(label->text, "hello");
    // The placeholder was switched on by hand above; with text in the field the update has to
    // switch it off again.
    EXPECT_FALSE(placeholder->enabled());
}

}  // namespace
}  // namespace ardel::ui
