// The frame renderer over a real UI tree: world to pixels (y up on screen,
// row 0 at the top of the image), textures the right way up, clipping,
// the layer shader's matrix, shader fallback and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_classes.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using render::FrameRenderer;
using render::Rgba8;

// A graphic that draws its rect with a texture (the core has no image widget).
struct TexturedQuad : Graphic {
    // Tests assign this directly, with no setter call to announce a change. When it is left null
    // the quad shows its plain colour.
    std::shared_ptr<Texture2D> texture;
    std::shared_ptr<Texture> mainTexture() const override { return texture; }
};

// The base class supplies the engine; this adds a 32 x 32 screen, where one world unit is one
// pixel, and a canvas to hang quads on.
class FrameRendererTest : public EngineTest {
public:
    FrameRendererTest() {
        RegisterEngineClasses();
        engine.SetScreenSize(32, 32);
        canvas = engine.CreateObject("canvas")->AddComponent<Canvas>();
    }
    // A quad over world [x, x + w) x [y, y + h) (the canvas's origin is the screen's bottom-left).
    TexturedQuad* AddQuad(float x, float y, float w, float h, Color color = {1, 1, 1, 1}) {
        // The counter gives each quad a name of its own, and being a child of the canvas in
        // creation order also sets the drawing order.
        auto* q = engine.CreateObject("q" + std::to_string(++made), canvas->sceneObject())->AddComponent<TexturedQuad>();
        RectNode* rn = q->rectNode();
        // With both anchors and the pivot at (0, 0), the anchored position is the quad's
        // bottom-left corner measured from the canvas's corner, and the size delta is its full
        // size. Other anchors or pivots would shift the ranges that the tests compute by hand.
        rn->SetAnchorMin({0, 0});
        rn->SetAnchorMax({0, 0});
        rn->SetPivot({0, 0});
        rn->SetAnchoredPosition({x, y});
        rn->SetSizeDelta({w, h});
        q->SetColor(color);
        return q;
    }
    // The rebuild comes first so that layout, colour and mesh changes made since the last frame
    // reach the renderer. The result refers to the renderer's own image, so a test comparing two
    // frames has to copy the bytes before drawing again.
    const render::Image& Draw() {
        UiSystem::Of(engine).Rebuild();
        return FrameRenderer::Of(engine).Render();
    }
    // Only exact matches on all four channels count, so a blended edge pixel is left out.
    static int Count(const render::Image& img, Rgba8 colour) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.At(x, y) == colour;
        return n;
    }
    Canvas* canvas;
    int made = 0;
};

// Black is opaque here because it stands for the untouched background, which has alpha 255 under
// the default options.
constexpr Rgba8 kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

TEST_F(FrameRendererTest, WorldYGrowsUpAndTexturesKeepTheirTopAtTheTop) {
    engine.SetScreenSize(4, 4);
    auto tex = std::make_shared<Texture2D>("t", 2, 2);
    // Each texel of the 2 x 2 texture covers 2 x 2 pixels of the 4 x 4 screen. Point filtering
    // keeps neighbouring texels from mixing, so the corner pixels can be compared exactly.
    tex->SetFilterMode(FilterMode::Point);
    tex->SetPixel(0, 0, {255, 0, 0, 255});      // top-left: red
    tex->SetPixel(1, 0, {0, 255, 0, 255});      // top-right: green
    tex->SetPixel(0, 1, {0, 0, 255, 255});      // bottom-left: blue
    tex->SetPixel(1, 1, {255, 255, 255, 255});  // bottom-right: white
    AddQuad(0, 0, 4, 4)->texture = tex;
    const auto& img = Draw();
    EXPECT_EQ(img.At(0, 0), (Rgba8{255, 0, 0, 255})) << "the image's first row is the top of the screen";
    EXPECT_EQ(img.At(3, 0), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(img.At(0, 3), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(img.At(3, 3), kWhite);

    // A quad low in the world is low on the screen: near the image's last rows.
    auto* low = AddQuad(1, 0, 2, 1, {1, 0, 1, 1});
    (void)low;
    // The new quad spans world x 1 to 3 and y 0 to 1, which is columns 1 and 2 of row 3. Row 2
    // above it must still show the texture's blue bottom-left texel.
    const auto& again = Draw();
    EXPECT_EQ(again.At(1, 3), (Rgba8{255, 0, 255, 255}));
    EXPECT_EQ(again.At(2, 3), (Rgba8{255, 0, 255, 255}));
    EXPECT_EQ(again.At(1, 2), (Rgba8{0, 0, 255, 255}));
}

TEST_F(FrameRendererTest, GraphicsDrawInTreeOrderAndCanvasesInSortingOrder) {
    // The two quads overlap from x 5 to 10. Column 4 is covered by the first alone, while column 5
    // is covered by both and shows which one was drawn last.
    AddQuad(0, 0, 10, 10, {1, 0, 0, 1});
    AddQuad(5, 0, 10, 10, {0, 1, 0, 1});  // later sibling: on top
    auto* top = engine.CreateObject("top")->AddComponent<Canvas>();
    top->sortingOrder = 5;
    auto* over = engine.CreateObject("over", top->sceneObject())->AddComponent<TexturedQuad>();
    over->rectNode()->SetAnchorMin({0, 0});
    over->rectNode()->SetAnchorMax({0, 0});
    over->rectNode()->SetPivot({0, 0});
    // No position is set, so this quad lies in the bottom-left corner over the red one. Pixel (1,
    // 31) would be red if the canvases were drawn in the wrong order.
    over->rectNode()->SetSizeDelta({2, 2});
    over->SetColor({0, 0, 1, 1});
    canvas->sortingOrder = 0;
    const auto& img = Draw();
    EXPECT_EQ(img.At(4, 31), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(img.At(5, 31), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(img.At(1, 31), (Rgba8{0, 0, 255, 255})) << "the canvas sorted later draws over";
    EXPECT_EQ(FrameRenderer::Of(engine).lastDrawCount(), 3u);
}

TEST_F(FrameRendererTest, ClipForCutsTheGraphicToAWorldRect) {
    auto* q = AddQuad(0, 0, 32, 32);
    AddQuad(0, 0, 1, 1, {1, 0, 0, 1});  // not clipped
    // The callback is asked per graphic; an empty optional leaves that graphic uncut. The
    // rectangle is x, y, width and height in world units, so 10 x 4 leaves 40 white pixels.
    FrameRenderer::Of(engine).options().clipFor = [q](const Graphic& g) -> std::optional<Rect> {
        if (&g == q) return Rect{5, 5, 10, 4};
        return std::nullopt;
    };
    const auto& img = Draw();
    // World x 5..15 are columns 5..14; world y 5..9 are rows 32-9 .. 32-5-1 = 23..26.
    EXPECT_EQ(Count(img, kWhite), 40);
    // Two opposite corners of the cut are checked from both sides: the pixel just inside is white,
    // and its neighbours just outside are background. An edge that is off by one fails here even
    // if the count were right.
    EXPECT_EQ(img.At(5, 23), kWhite);
    EXPECT_EQ(img.At(14, 26), kWhite);
    EXPECT_EQ(img.At(4, 23), kBlack);
    EXPECT_EQ(img.At(5, 22), kBlack);
    EXPECT_EQ(img.At(15, 26), kBlack);
    EXPECT_EQ(img.At(14, 27), kBlack);
    EXPECT_EQ(img.At(0, 31), (Rgba8{255, 0, 0, 255}));
}

// The layer matrix for an SVGA-style frame transform (a, b, c, d, tx, ty) of
// a layer whose world position is p: T(p) T(0, -2ty) A T(-p), in pixels.
Matrix4x4 LayerMatrix(float a, float b, float c, float d, float tx, float ty, Vector2 p) {
    // A plain translation in x and y. The z row's diagonal is zeroed, so the matrix flattens z.
    auto T = [](float u, float v) {
        Matrix4x4 m = Matrix4x4::identity();
        m.at(0, 3) = u;
        m.at(1, 3) = v;
        m.at(2, 2) = 0;
        return m;
    };
    Matrix4x4 A = Matrix4x4::identity();
    A.at(0, 0) = a;
    A.at(0, 1) = b;
    A.at(0, 3) = tx;
    A.at(1, 0) = c;
    A.at(1, 1) = d;
    A.at(1, 3) = ty;
    A.at(2, 2) = 0;
    // Read the product from right to left: the layer's position goes to the origin, A is applied,
    // y is shifted by -2ty, and the position is put back. With ty = -2, A moves y by -2 and the
    // next step by +4, a net move of 2 up.
    return T(p.x, p.y) * T(0, -2 * ty) * A * T(-p.x, -p.y);
}

TEST_F(FrameRendererTest, LayerShaderMovesAndScalesByTheMatrix) {
    struct Case {
        const char* name;
        float a, d, tx, ty;
        // Rows count down from the top, so world y from 5 to 8 on the 32-pixel screen becomes rows
        // 24 to 26.
        int x0, y0, x1, y1;  // covered pixels, inclusive, in image rows
    };
    // The layer sits at world (5, 5) and covers 4 x 3 units.
    const Case cases[] = {
        {"identity", 1, 1, 0, 0, 5, 24, 8, 26},
        // Twice the size about the layer's position, then 3 right and, with the
        // -2ty term, 2 up: world (8, 7)..(16, 13).
        {"scaled and moved", 2, 2, 3, -2, 8, 19, 15, 24},
        {"mirrored in x", -1, 1, 0, 0, 1, 24, 4, 26},
    };
    // In the second case, the layer's right edge at x = 9 goes to 4 from the origin, then 2 * 4 +
    // 3 = 11, and back to 16, so the last covered column is 15. In the mirrored case, x from 5 to
    // 9 becomes 1 to 5, columns 1 to 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* q = AddQuad(5, 5, 4, 3);
        auto m = std::make_shared<Material>("layer", "Svga/Layer");
        m->SetMatrix("_Matrix32", LayerMatrix(c.a, 0, 0, c.d, c.tx, c.ty, {5, 5}));
        q->SetMaterial(m);
        const auto& img = Draw();
        // The minimums start beyond the last column and row and the maximums below zero, so the
        // first white pixel sets all four. With no white pixel at all they keep these values and
        // the checks fail.
        int n = 0, x0 = 99, y0 = 99, x1 = -1, y1 = -1;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (img.At(x, y) != kWhite) continue;
                ++n;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
        // The count and the bounds work together: a white area that has the right bounds and also
        // fills them has no holes or missing corners.
        EXPECT_EQ(n, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
        EXPECT_EQ(x0, c.x0);
        EXPECT_EQ(y0, c.y0);
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(y1, c.y1);
        // The quad must go before the next case, or its white pixels would be counted along with
        // the new one's.
        engine.DestroyImmediate(q->sceneObject());
    }
}

TEST_F(FrameRendererTest, MaterialColourMultipliesAndVertexColoursShow) {
    auto* q = AddQuad(0, 0, 4, 4, {1, 1, 1, 1});
    auto m = std::make_shared<Material>("tinted", "Svga/Layer");
    // Half of 255 is 127.5, which is expected to round up to 128 in the green channel.
    m->SetColor("_Color", {1, 0.5f, 0, 1});
    q->SetMaterial(m);
    // A gradient-style modifier: the top vertices red, the bottom ones blue.
    struct TopRed : Component, MeshModifier {
        // The quad's vertices lie at y = 0 and y = 8, so any threshold between them tells top from
        // bottom. GetVertex's result is held as a local copy here, so the new colour has to be
        // written back with SetVertex.
        void ModifyMesh(VertexBuffer& vb) override {
            for (std::size_t i = 0; i < vb.currentVertCount(); ++i) {
                UIVertex v = vb.GetVertex(i);
                v.color = v.position.y > 1 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255};
                vb.SetVertex(i, v);
            }
        }
    };
    auto* g = AddQuad(10, 0, 8, 8);
    g->sceneObject()->AddComponent<TopRed>();
    const auto& img = Draw();
    EXPECT_EQ(img.At(1, 30), (Rgba8{255, 128, 0, 255}));
    // Colours are interpolated at pixel centres. Row 24 has its centre at y = 7.5, so red is 7.5 /
    // 8 * 255 = 239 and blue is the remaining 16. Row 31, at y = 0.5, gives the reverse.
    EXPECT_EQ(img.At(14, 24), (Rgba8{239, 0, 16, 255})) << "near the top: mostly red";
    EXPECT_EQ(img.At(14, 31), (Rgba8{16, 0, 239, 255})) << "near the bottom: mostly blue";
}

TEST_F(FrameRendererTest, UnknownShaderDrawsAsDefaultWarningOncePerName) {
    std::vector<std::string> warnings;
    // The listener captures a local vector by reference, so it has to be removed before the test
    // returns; the id is kept for that.
    auto id = Log::AddListener([&](const LogEntry& entry) {
        if (entry.type == LogType::Warning) warnings.push_back(entry.condition);
    });
    auto* q = AddQuad(0, 0, 2, 2, {0, 1, 0, 1});
    q->SetMaterial(std::make_shared<Material>("odd", "Nope/Missing"));
    render::ShaderRegistry shaders;
    FrameRenderer::Of(engine).SetShaders(shaders);
    // The frame is drawn twice with the same missing shader, and the warning is still expected
    // only once.
    Draw();
    const auto& img = Draw();
    Log::RemoveListener(id);
    EXPECT_EQ(img.At(0, 31), (Rgba8{0, 255, 0, 255}));
    // This one is an ASSERT because the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'Nope/Missing'"), std::string::npos) << warnings[0];
}

TEST_F(FrameRendererTest, ScreenSizeAndClearColourSetTheImage) {
    // The scene has no graphics, so all 7 * 3 = 21 pixels must hold the clear colour.
    engine.SetScreenSize(7, 3);
    FrameRenderer::Of(engine).options().clearColor = {1, 2, 3, 255};
    const auto& img = Draw();
    EXPECT_EQ(img.width(), 7);
    EXPECT_EQ(img.height(), 3);
    EXPECT_EQ(Count(img, {1, 2, 3, 255}), 21);
}

TEST(FrameRendererDeterminismTest, SameSceneSameBytes) {
    RegisterEngineClasses();
    // Builds the same scene in whichever engine it is given and returns a copy of the image's
    // bytes, so the result outlives that engine.
    auto build = [](Engine& e, bool twice) {
        e.SetScreenSize(96, 64);
        auto* c = e.CreateObject("c")->AddComponent<Canvas>();
        // The largest values written are 240 for red, 200 for green and 220 for alpha, so the
        // casts to a byte lose nothing.
        auto tex = std::make_shared<Texture2D>("t", 5, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                tex->SetPixel(x, y, {static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 100), 77,
                                     static_cast<std::uint8_t>(100 + x * 30)});
        // Fractional sizes and positions, rotation in 9.5 degree steps and translucent overlapping
        // colours make the bytes depend on rounding, filtering and blending order, where a
        // difference between two runs would show.
        for (int i = 0; i < 40; ++i) {
            auto* q = e.CreateObject("q" + std::to_string(i), c->sceneObject())->AddComponent<TexturedQuad>();
            q->texture = tex;
            q->rectNode()->SetSizeDelta({17.3f + i, 9.7f + i % 7});
            q->rectNode()->SetAnchoredPosition({-40.0f + i * 2.1f, -25.0f + i * 1.3f});
            q->transform().SetLocalEulerAngles({0, 0, i * 9.5f});
            q->SetColor({1, 0.3f + i * 0.01f, 1, 0.6f});
        }
        UiSystem::Of(e).Rebuild();
        // The bytes are copied out, so the second Render below is compared with the first frame's
        // values and not with itself.
        auto bytes = FrameRenderer::Of(e).Render().bytes();
        if (twice) {
            EXPECT_EQ(FrameRenderer::Of(e).Render().bytes(), bytes) << "drawing again gives the same bytes";
        }
        return bytes;
    };
    // These live outside the blocks so that the first engine is destroyed before the second is
    // made, and nothing but the bytes carries over.
    std::vector<std::uint8_t> a, b;
    {
        Engine first(std::make_unique<FixedClock>(0.02));
        a = build(first, true);
    }
    {
        Engine second(std::make_unique<FixedClock>(0.02));
        b = build(second, false);
    }
    EXPECT_EQ(a, b) << "a second engine with the same scene";
    int drawn = 0;
    // Each pixel takes four bytes, and offset 2 is blue. The background has none, while the
    // texture's blue is 77 throughout and the tint leaves it whole, so a nonzero value marks a
    // drawn pixel. Without this check two blank images would pass as equal.
    for (std::size_t i = 0; i < a.size(); i += 4) drawn += a[i + 2] != 0;
    EXPECT_GT(drawn, 1000) << "the scene drew something";
}

TEST_F(FrameRendererTest, ARectMaskCutsItsChildrenByDefault) {
    // A mask over world [8, 24) x [8, 24) and a child quad covering the screen.
    auto* box = engine.CreateObject("box", canvas->sceneObject());
    box->AddComponent<RectMask>();
    RectNode* rn = box->transform().asRectNode();
    // The last two pairs are position and size: 8 + 16 gives the upper bound of 24.
    rn->SetLayout({0, 0}, {0, 0}, {0, 0}, {8, 8}, {16, 16});
    auto* child = engine.CreateObject("child", box)->AddComponent<TexturedQuad>();
    // The child is placed relative to the mask's corner, so -8 brings it back to the screen's
    // origin.
    child->rectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {-8, -8}, {32, 32});
    AddQuad(0, 0, 2, 2, {1, 0, 0, 1});  // outside the mask, not cut
    const auto& img = Draw();
    // The unclipped red quad is not white, so it does not disturb the count, and the child on its
    // own would have covered the whole screen.
    EXPECT_EQ(Count(img, kWhite), 16 * 16);
    EXPECT_EQ(img.At(8, 8), kWhite);
    EXPECT_EQ(img.At(23, 23), kWhite);
    EXPECT_EQ(img.At(7, 8), kBlack);
    EXPECT_EQ(img.At(24, 23), kBlack);
    EXPECT_EQ(img.At(0, 31), (Rgba8{255, 0, 0, 255}));
}

TEST_F(FrameRendererTest, TextDrawsItsGlyphsWhereItsAlignmentPutsThem) {
    engine.SetScreenSize(200, 60);
    auto* obj = engine.CreateObject("label", canvas->sceneObject());
    auto* text = obj->AddComponent<Text>();
    // The text's rectangle is the whole screen, so the alignment corners are the screen's corners.
    text->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 60});
    text->SetFontSize(32);
    text->SetText("I");
    struct Case {
        TextAnchor anchor;
        bool left, top;  // where the ink must be
    };
    // Two opposite corners test both axes in both directions, reusing one label, so a changed
    // alignment also has to move glyphs that were already laid out.
    for (const Case c : {Case{TextAnchor::UpperLeft, true, true}, Case{TextAnchor::LowerRight, false, false}}) {
        text->SetAlignment(c.anchor);
        engine.Tick();
        const auto& img = Draw();
        int inked = 0, x0 = 1000, x1 = -1, y0 = 1000, y1 = -1;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                // Only pixels at least half bright count as ink, which keeps faint antialiased
                // edges from widening the bounds.
                if (img.At(x, y)[0] < 128) continue;
                ++inked;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        const std::string name(TextAnchorName(c.anchor));
        // DejaVu's I at 32 px: a stem about 4 px wide and 23 tall.
        EXPECT_GT(inked, 60) << name;
        // A stem of 4 x 23 is about 92 pixels, well inside 60 to 160. The slack allows for edge
        // pixels, while the upper bound rules out a filled block.
        EXPECT_LT(inked, 160) << name;
        EXPECT_GE(y1 - y0, 18) << name << ": the stem's height";
        EXPECT_LE(x1 - x0, 6) << name << ": the stem's width";
        if (c.left) {
            EXPECT_LT(x0, 10) << name;
        } else {
            EXPECT_GT(x1, 190) << name;
        }
        if (c.top) {
            EXPECT_LT(y0, 12) << name << ": near the top rows";
        } else {
            EXPECT_GT(y1, 48) << name << ": near the bottom rows";
        }
    }
}

}  // namespace
}  // namespace ardel::engine::testing

namespace ardel::engine::testing {
namespace {

// An unchanged frame is not drawn again; a changed quad is drawn again in
// its own rectangle; a changed texture counts as a change. Each time the
// image holds the bytes a fresh renderer draws.
TEST_F(FrameRendererTest, OnlyWhatChangedIsDrawnAgain) {
    engine.SetScreenSize(120, 90);
    auto tex = std::make_shared<Texture2D>("t", 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, {static_cast<std::uint8_t>(x * 60), 90, 200, 180});
    AddQuad(0, 0, 120, 90, {0.2f, 0.3f, 0.4f, 1});
    TexturedQuad* picture = AddQuad(10, 10, 40, 30);
    picture->texture = tex;
    TexturedQuad* caret = AddQuad(80, 50, 2, 16, {1, 1, 1, 1});
    auto& renderer = FrameRenderer::Of(engine);
    // Invalidate makes the next Render draw everything. The bytes come back as a copy, and the
    // image then holds the whole current frame, so later partial redraws start from a correct
    // base.
    auto fresh = [&] {
        // The same frame drawn whole is what the image must hold.
        renderer.Invalidate();
        return std::vector<std::uint8_t>(renderer.Render().bytes());
    };
    Draw();
    EXPECT_EQ(renderer.lastRedrawn(), (render::PixelRect{0, 0, 120, 90})) << "the first frame is drawn whole";

    // Nothing was touched since the first frame, so this draw must leave the image as it is. The
    // copy is kept for the comparison after the caret changes.
    const auto first = Draw().bytes();
    EXPECT_TRUE(renderer.lastRedrawn().empty()) << "nothing changed";

    // At alpha 0 the caret adds nothing, so its old pixels have to be replaced by the background
    // quad behind it. Merely skipping the invisible quad would leave the caret on screen.
    caret->SetColor({1, 1, 1, 0});  // the caret blinks off
    const auto blinked = Draw().bytes();
    const render::PixelRect r = renderer.lastRedrawn();
    EXPECT_FALSE(r.empty());
    // The caret is 2 x 16 pixels; the bound leaves two spare pixels on each side, far below the
    // 120 x 90 screen.
    EXPECT_LE(r.area(), 6 * 20) << "only the caret's rectangle";
    EXPECT_NE(blinked, first);
    EXPECT_EQ(blinked, fresh());

    // The texture object is the same as before and only its contents differ, so comparing pointers
    // would miss this change.
    tex->SetPixel(1, 1, {255, 0, 0, 255});
    const auto changedTexture = Draw().bytes();
    EXPECT_FALSE(renderer.lastRedrawn().empty()) << "a texture's new pixels are drawn";
    EXPECT_NE(changedTexture, blinked);
    EXPECT_EQ(changedTexture, fresh());
}

// The renderer keeps what it made of each still graphic between frames. After
// every kind of change that keeping could miss, the image must be the one a
// renderer that never saw the earlier frames draws.
TEST_F(FrameRendererTest, KeptGraphicsFollowEveryChange) {
    engine.SetScreenSize(64, 48);
    auto* box = engine.CreateObject("box", canvas->sceneObject());
    auto* mask = box->AddComponent<RectMask>();
    RectNode* boxRect = box->transform().asRectNode();
    boxRect->SetLayout({0, 0}, {0, 0}, {0, 0}, {8, 8}, {30, 20});
    auto* inside = engine.CreateObject("inside", box)->AddComponent<TexturedQuad>();
    // This quad reaches past the mask on all four sides: it spans x 4 to 44 and y 4 to 34, against
    // the mask's 8 to 38 and 8 to 28. Moving, resizing or switching off the mask therefore changes
    // visible pixels.
    inside->rectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {-4, -4}, {40, 30});
    inside->SetColor({0.9f, 0.2f, 0.1f, 1});
    TexturedQuad* a = AddQuad(2, 30, 10, 10, {0.1f, 0.8f, 0.3f, 1});
    TexturedQuad* b = AddQuad(40, 4, 12, 12);
    AddQuad(8, 32, 10, 10, {1, 1, 0, 1});  // over part of a until a is drawn last
    auto red = std::make_shared<Texture2D>("red", 2, 2), blue = std::make_shared<Texture2D>("blue", 2, 2);
    for (int i = 0; i < 4; ++i) {
        red->SetPixel(i % 2, i / 2, {255, 0, 0, 255});
        blue->SetPixel(i % 2, i / 2, {0, 0, 255, 255});
    }
    b->texture = red;
    auto layer = std::make_shared<Material>("layer", "Svga/Layer");
    // The scale is 1 and tx is 4, so the quad at x 40 to 52 is drawn at 44 to 56. The last
    // argument has to match b's position, since the matrix scales about it.
    layer->SetMatrix("_Matrix32", LayerMatrix(1, 0, 0, 1, 4, 0, {40, 4}));

    // The order matters, because each change starts from the state the one before left. The mask
    // is turned off before it can be turned on, and the matrix is altered in place only once b
    // carries the material, so the material pointer does not change at that step.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a quad moved", [&] { a->rectNode()->SetAnchoredPosition({5, 28}); }},
        {"the mask's object moved, and the child with it", [&] { boxRect->SetAnchoredPosition({12, 6}); }},
        {"the mask resized", [&] { boxRect->SetSizeDelta({20, 14}); }},
        {"the mask turned off", [&] { mask->SetEnabled(false); }},
        {"the mask turned on", [&] { mask->SetEnabled(true); }},
        {"another texture", [&] { b->texture = blue; }},
        {"a vertex stage", [&] { b->SetMaterial(layer); }},
        {"the vertex stage's matrix", [&] { layer->SetMatrix("_Matrix32", LayerMatrix(2, 0, 0, 1, 3, 0, {40, 4})); }},
        {"the drawing order", [&] { a->transform().SetAsLastSibling(); }},
        {"a graphic gone", [&] { engine.DestroyImmediate(inside->sceneObject()); }},
        {"a graphic added first", [&] {
             // As the first sibling it is drawn beneath the rest and moves the other graphics back
             // a place, although they have not changed themselves. Anything kept by position in
             // the order would be matched to the wrong graphic.
             AddQuad(0, 0, 64, 6, {0.5f, 0.5f, 1, 1})->transform().SetAsFirstSibling();
         }},
        {"the screen resized", [&] { engine.SetScreenSize(60, 40); }},
    };
    auto& renderer = FrameRenderer::Of(engine);
    // This fills the renderer's kept state before the first change is made.
    Draw();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // The copy is needed because the draw after the change writes into the same image. The two
        // must differ, or a change with no visible effect would make the next comparison prove
        // nothing.
        const auto before = std::vector<std::uint8_t>(Draw().bytes());
        change();
        const auto after = std::vector<std::uint8_t>(Draw().bytes());
        EXPECT_NE(after, before) << "the change shows";
        // A separate renderer on the same engine, with no earlier frames to reuse. It needs no
        // rebuild of its own, since Draw has just done one.
        FrameRenderer fresh(engine);
        EXPECT_EQ(after, std::vector<std::uint8_t>(fresh.Render().bytes()));
        // Comparing the lists also catches a stale entry that happens to leave the same pixels,
        // for example one hidden under another quad.
        EXPECT_TRUE(renderer.Collect() == fresh.Collect()) << "the same draw list";
    }
}

}  // namespace
}  // namespace ardel::engine::testing
