// The meshes of the visual widgets on a 400x300 canvas: Image (sprites from
// atlases answered at once, later or never), RawImage, Text (placement, glyph
// counts, rich text, fonts), InputField's label and placeholder, and nested
// RectMasks. Some cases write their own content folder (a PNG, an atlas, a
// copy of a system font).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/image_codec.h"
#include "engine/assets/resources.h"
#include "engine/base/application.h"
#include "engine/engine_classes.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/sprite_atlas_registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_text.h"
#include "support/temp_dir.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using json = nlohmann::json;

// Serves positions and uvs alike, within 0.0001. The label is a std::string because callers build
// it from a case name and a corner.
void ExpectNear(Vector2 got, Vector2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
}
Vector2 Pos(const UIVertex& v) { return {v.position.x, v.position.y}; }

// One 8x4 sheet holds three sprites: "ace" is the left half, "king" the right half, and "band" the
// two middle rows over the full width, so its uvs run from 1/4 to 3/4 in y. The texture is given a
// size only, which is what uvs are worked out from.
std::shared_ptr<SpriteAtlas> Cards(const std::string& tag) {
    auto sheet = std::make_shared<Texture2D>("sheet", 8, 4);
    return std::make_shared<SpriteAtlas>(
        tag, tag,
        std::vector<std::shared_ptr<Sprite>>{std::make_shared<Sprite>("ace", sheet, Rect{0, 0, 4, 4}, Vector2{0.5f, 0.5f}, 100.0f),
                                             std::make_shared<Sprite>("king", sheet, Rect{4, 0, 4, 4}, Vector2{0.5f, 0.5f}, 100.0f),
                                             std::make_shared<Sprite>("band", sheet, Rect{0, 1, 8, 2}, Vector2{0.5f, 0.5f}, 100.0f)});
}

// An atlas-request listener for one test, removed with it.
struct AtlasListener {
    // Keeps the id so that the destructor can take the listener out again. The functions passed in
    // capture locals of the test by reference, so those locals must be declared before this
    // object, to outlive it.
    explicit AtlasListener(SpriteAtlasManager::Listener fn) : id(SpriteAtlasManager::AddAtlasRequested(std::move(fn))) {}
    ~AtlasListener() { SpriteAtlasManager::RemoveAtlasRequested(id); }
    std::uint64_t id;
};

// The warnings and errors logged while it lives.
struct LogLines {
    // The callback writes to lines through this, so the object has to stay where it was built.
    // lines is declared before id and is therefore constructed before the listener is registered.
    LogLines() : id(Log::AddListener([this](const LogEntry& e) { lines.push_back(e.condition); })) {}
    ~LogLines() { Log::RemoveListener(id); }
    std::vector<std::string> lines;
    std::uint64_t id;
};

class VisualsTest : public EngineTest {
public:
    // The classes are registered first because several tests name their components in JSON. The
    // canvas has no scaler and takes the 400x300 of the screen.
    VisualsTest() {
        RegisterEngineClasses();
        engine.SetScreenSize(400, 300);
        canvas = engine.CreateObject("canvas")->AddComponent<Canvas>();
    }
    template <class T>
    T* Add(const std::string& name, Vector2 size, SceneObject* parent = nullptr) {
        // Without a parent the object goes directly under the canvas. The RectNode is added before
        // T, so the widget finds its rect with the wanted size already there.
        auto* obj = engine.CreateObject(name, parent ? parent : canvas->sceneObject());
        obj->AddComponent<RectNode>()->SetSizeDelta(size);
        return obj->AddComponent<T>();
    }
    const UIMesh& Built(Graphic& g) {
        // Rebuilds directly instead of running a whole engine tick. The result refers to the
        // graphic's own mesh and is no copy, so callers fetch it again after a change.
        UiSystem::Of(engine).Rebuild();
        return g.mesh();
    }
    Canvas* canvas;
};

// --- Image

TEST_F(VisualsTest, ImageQuadTakesTheSpriteRectAsUvsAndPreserveAspectFitsItByThePivot) {
    // Preserving the aspect shrinks the box to the sprite's proportions and shares out the spare
    // room by the pivot. The 4:1 band in a 40x40 rect is 40 wide and 10 high, leaving 30: pivot y
    // 0.5 puts 15 below it, 0 none and 1 all 30. The uvs stay the same in each case.
    auto atlas = Cards("uv-cards");
    struct Case {
        const char* name;
        const char* sprite;
        bool preserve;
        Vector2 pivot;
        Rect drawn;  // the drawn box, from the rect's bottom-left corner
        Vector2 uvMin, uvMax;
    };
    // The rect is 40 x 40; "band" is 8 x 2 (4:1), the square sprites 4 x 4.
    const Case cases[] = {
        {"left half of the sheet", "ace", false, {0.5f, 0.5f}, {0, 0, 40, 40}, {0, 0}, {0.5f, 1}},
        {"right half of the sheet", "king", false, {0.5f, 0.5f}, {0, 0, 40, 40}, {0.5f, 0}, {1, 1}},
        {"stretched band", "band", false, {0.5f, 0.5f}, {0, 0, 40, 40}, {0, 0.25f}, {1, 0.75f}},
        {"band kept 4:1, centred", "band", true, {0.5f, 0.5f}, {0, 15, 40, 10}, {0, 0.25f}, {1, 0.75f}},
        {"band kept 4:1, pivot at the bottom", "band", true, {0.5f, 0}, {0, 0, 40, 10}, {0, 0.25f}, {1, 0.75f}},
        {"band kept 4:1, pivot at the top", "band", true, {0.5f, 1}, {0, 30, 40, 10}, {0, 0.25f}, {1, 0.75f}},
        {"square sprite in a square rect", "ace", true, {0.5f, 0.5f}, {0, 0, 40, 40}, {0, 0}, {0.5f, 1}},
    };
    for (const auto& c : cases) {
        auto* image = Add<Image>(c.name, {40, 40});
        image->rectNode()->SetPivot(c.pivot);
        image->SetSprite(atlas->GetSprite(c.sprite));
        image->SetPreserveAspect(c.preserve);
        const auto& m = Built(*image);
        ASSERT_EQ(m.vertices.size(), 4u) << c.name;
        EXPECT_EQ(m.indices.size(), 6u) << c.name;
        // Vertices are relative to the pivot, while the table counts from the rect's corner. For
        // pivot (0.5, 0.5) the shift is (-20, -20), so the centred band's bottom-left (0, 15) is
        // expected at (-20, -5).
        const Rect r = image->rectNode()->rect();
        const Vector2 shift{r.x, r.y};
        ExpectNear(Pos(m.vertices[0]), {c.drawn.x + shift.x, c.drawn.y + shift.y}, std::string(c.name) + " bottom-left");
        ExpectNear(Pos(m.vertices[2]), {c.drawn.xMax() + shift.x, c.drawn.yMax() + shift.y}, std::string(c.name) + " top-right");
        ExpectNear(m.vertices[0].uv0, c.uvMin, std::string(c.name) + " uv bottom-left");
        ExpectNear(m.vertices[2].uv0, c.uvMax, std::string(c.name) + " uv top-right");
        // Together with vertices 0 and 2, this fixes the order of the corners: bottom-left,
        // top-left, top-right.
        ExpectNear(m.vertices[1].uv0, {c.uvMin.x, c.uvMax.y}, std::string(c.name) + " uv top-left");
        EXPECT_EQ(image->mainTexture(), atlas->GetSprite(c.sprite)->texture()) << c.name;
    }
}

TEST_F(VisualsTest, ImageNativeSizePreferredSizeAndTheEmptyImage) {
    auto atlas = Cards("native-cards");
    auto* image = Add<Image>("img", {40, 40});
    // No sprite: a white quad over the rect in the colour, no texture, no preferred size.
    image->SetColor({1, 0, 0, 1});
    const auto& plain = Built(*image);
    ASSERT_EQ(plain.vertices.size(), 4u);
    EXPECT_EQ(plain.vertices[0].color, (Color32{255, 0, 0, 255}));
    ExpectNear(plain.vertices[2].uv0, {1, 1}, "whole uv");
    EXPECT_EQ(image->mainTexture(), nullptr);
    EXPECT_EQ(image->preferredWidth(), 0);
    // With no sprite there is no native size to take, so the call leaves the 40x40 alone.
    image->SetNativeSize();
    EXPECT_EQ(image->rectNode()->sizeDelta(), (Vector2{40, 40}));

    image->SetSprite(atlas->GetSprite("band"));
    EXPECT_EQ(image->preferredWidth(), 8);
    EXPECT_EQ(image->preferredHeight(), 2);
    // The anchors meet in one point, so the size delta is the whole size: 8x2, drawn from (-4, -1)
    // around the centred pivot.
    image->SetNativeSize();
    EXPECT_EQ(image->rectNode()->sizeDelta(), (Vector2{8, 2}));
    const auto& m = Built(*image);
    ExpectNear(Pos(m.vertices[0]), {-4, -1}, "native quad");
}

TEST_F(VisualsTest, AtlasSpriteArrivesWhenTheRequestIsAnsweredLater) {
    auto atlas = Cards("late-cards");
    std::vector<std::string> asked;
    SpriteAtlasManager::Callback answer;
    // Keeps the callback instead of calling it, which leaves the request open. The tag is recorded
    // so that the number of requests can be counted.
    AtlasListener listener([&](const std::string& tag, const SpriteAtlasManager::Callback& cb) {
        asked.push_back(tag);
        answer = cb;
    });
    auto* a = Add<Image>("a", {10, 10});
    auto* b = Add<Image>("b", {10, 10});
    auto* gone = Add<Image>("gone", {10, 10});
    auto* changed = Add<Image>("changed", {10, 10});
    // True is returned although no sprite has arrived yet: the request is under way and the image
    // is waiting.
    EXPECT_TRUE(a->SetSpriteFromAtlas("late-cards", "king"));
    EXPECT_TRUE(b->SetSpriteFromAtlas("late-cards", "ace"));
    EXPECT_TRUE(gone->SetSpriteFromAtlas("late-cards", "ace"));
    EXPECT_TRUE(changed->SetSpriteFromAtlas("late-cards", "ace"));
    // One request for the tag, however many images wait.
    EXPECT_THAT(asked, ElementsAre("late-cards"));
    EXPECT_TRUE(a->awaitingSprite());
    EXPECT_EQ(a->sprite(), nullptr);
    // Destroyed while it waits, so the answer below has to pass over an image that no longer
    // exists.
    engine.DestroyImmediate(gone->sceneObject());
    // The atlas here is a temporary and only its sprite is kept. Setting it replaces the pending
    // wish, so the late answer must not overwrite it.
    auto other = Cards("other")->GetSprite("band");
    changed->SetSprite(other);  // asked for something else meanwhile

    // Ends the test here if no callback was stored, before the next line would call an empty one.
    ASSERT_TRUE(answer);
    answer(atlas);
    EXPECT_EQ(a->sprite(), atlas->GetSprite("king"));
    EXPECT_FALSE(a->awaitingSprite());
    EXPECT_EQ(b->sprite(), atlas->GetSprite("ace"));
    EXPECT_EQ(changed->sprite(), other);
    // The source keeps the atlas tag and sprite name in scene form, not the resolved sprite.
    EXPECT_EQ(a->spriteSource(), (json{{"atlas", "late-cards"}, {"name", "king"}}));
    ExpectNear(Built(*a).vertices[0].uv0, {0.5f, 0}, "king uv");
    EXPECT_EQ(SpriteAtlasRegistry::pendingCount(), 0u);

    // Now loaded: a later image gets its sprite at once, with no new request.
    auto* c = Add<Image>("c", {10, 10});
    c->SetSpriteSource({{"atlas", "late-cards"}, {"name", "ace"}});
    EXPECT_EQ(c->sprite(), atlas->GetSprite("ace"));
    EXPECT_EQ(asked.size(), 1u);
    // The registry is static and not part of the fixture, so the tag is taken out by hand.
    SpriteAtlasRegistry::Unregister("late-cards");
}

TEST_F(VisualsTest, SceneFieldAtlasSpriteIsAnsweredByTheListenerAtOnce) {
    auto atlas = Cards("scene-cards");
    // Answers from inside the request, so the sprite is there by the time Instantiate returns. Any
    // other tag gets nullptr, which is an answer too and ends the wait.
    AtlasListener listener([&](const std::string& tag, const SpriteAtlasManager::Callback& cb) {
        cb(tag == "scene-cards" ? atlas : nullptr);
    });
    // In nlohmann's brace form a list made only of pairs that start with a string becomes an
    // object, and other lists become arrays. The extra braces around the component therefore make
    // an array with one object in it.
    auto* obj = engine.Instantiate(json{{"name", "card"},
                                        {"components",
                                         {{{"type", "Image"},
                                           {"fields", {{"sprite", {{"atlas", "scene-cards"}, {"name", "king"}}},
                                                       {"preserveAspect", true}}}}}}},
                                   canvas->sceneObject());
    auto* image = obj->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sprite(), atlas->GetSprite("king"));
    EXPECT_TRUE(image->preserveAspect());
    EXPECT_EQ(SpriteAtlasRegistry::Find("scene-cards"), atlas);

    // An atlas without that sprite, and a request that finds nothing: empty, and said so.
    LogLines log;
    // A failed lookup drops the king instead of keeping the old sprite.
    image->SetSpriteSource({{"atlas", "scene-cards"}, {"name", "queen"}});
    EXPECT_EQ(image->sprite(), nullptr);
    image->SetSpriteSource({{"atlas", "no-such-tag"}, {"name", "x"}});
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_FALSE(image->awaitingSprite());
    EXPECT_THAT(log.lines, ElementsAre("SpriteAtlas 'scene-cards' has no sprite 'queen'",
                                       "SpriteAtlas request for tag 'no-such-tag' found no atlas"));
    // A source object needs both the atlas and the name. Lacking the name is an error in the scene
    // data, so it throws, whereas a name that is not found is only logged.
    EXPECT_THROW(image->SetSpriteSource(json{{"atlas", "scene-cards"}}), std::invalid_argument);
    SpriteAtlasRegistry::Unregister("scene-cards");
}

TEST_F(VisualsTest, WithoutAListenerTheImageStaysEmptyAndTheLogSaysWhy) {
    // No AtlasListener exists in this test, so the request can't be answered. It fails at once and
    // is not queued: nothing is pending and the image does not wait.
    LogLines log;
    auto* image = Add<Image>("img", {10, 10});
    image->SetSpriteSource({{"atlas", "unheard"}, {"name", "ace"}});
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_FALSE(image->awaitingSprite());
    EXPECT_EQ(SpriteAtlasRegistry::pendingCount(), 0u);
    EXPECT_THAT(log.lines, ElementsAre("SpriteAtlas 'unheard' is not loaded and nobody answers the atlas request; "
                                       "sprite 'ace' stays empty"));
    // The image still draws (a plain quad) and keeps its scene form.
    EXPECT_EQ(Built(*image).vertices.size(), 4u);
    EXPECT_EQ(image->spriteSource(), (json{{"atlas", "unheard"}, {"name", "ace"}}));
}

TEST_F(VisualsTest, AtlasesLoadedFromResourcesRegisterByTagAndSpritesLoadByPath) {
    testsupport::TempDir dir("visuals");
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "Resources" / "art");
    // Eight by four pixels with four bytes each, 128 bytes in all. The content path is set only
    // after the files have been written.
    std::vector<std::uint8_t> rgba(8 * 4 * 4, 200);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and is complete when it is loaded. Resource paths leave out both the Resources folder and
    // the file ending: this one is "art/sheet".
    std::ofstream(dir.path() / "Resources/art/sheet.png", std::ios::binary) << codec::EncodePNG(8, 4, rgba.data());
    std::ofstream(dir.path() / "Resources/art/deck.atlas.json")
        << R"({"tag": "res-deck", "sprites": [{"name": "ace", "texture": "art/sheet", "rect": [0, 0, 4, 4]}]})";
    Application::SetContentPath(dir.path());
    auto atlas = Resources::Load<SpriteAtlas>("art/deck", AssetKind::SpriteAtlas);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(SpriteAtlasRegistry::Find("res-deck"), atlas);

    auto* image = Add<Image>("img", {10, 10});
    // A plain string names a texture file rather than an atlas entry, and the sprite covers all of
    // it: width 8, where the atlas's "ace" has 4.
    image->SetSpriteSource("art/sheet");
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->rect().width, 8);
    EXPECT_EQ(image->spriteSource(), json("art/sheet"));
    LogLines log;
    image->SetSpriteSource("art/none");
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_THAT(log.lines, ElementsAre("Image: no sprite resource 'art/none'"));

    // Held weakly: once nothing holds the atlas, the tag finds nothing.
    atlas.reset();
    AssetStore::ReleaseUnused();
    EXPECT_EQ(SpriteAtlasRegistry::Find("res-deck"), nullptr);
}

// --- RawImage

TEST_F(VisualsTest, RawImageUsesItsUvRectAndTexture) {
    auto* raw = Add<RawImage>("raw", {20, 10});
    auto tex = std::make_shared<Texture2D>("t", 64, 32);
    raw->SetTexture(tex);
    // The rect is given as x, y, width, height, so the uvs end at 0.25 + 0.5 and 0.5 + 0.25, both
    // 0.75. The native size is the part shown: 64 * 0.5 = 32 by 32 * 0.25 = 8.
    raw->SetUVRect({0.25f, 0.5f, 0.5f, 0.25f});
    const auto& m = Built(*raw);
    ASSERT_EQ(m.vertices.size(), 4u);
    ExpectNear(m.vertices[0].uv0, {0.25f, 0.5f}, "uv bottom-left");
    ExpectNear(m.vertices[2].uv0, {0.75f, 0.75f}, "uv top-right");
    ExpectNear(Pos(m.vertices[2]), {10, 5}, "top-right");
    EXPECT_EQ(raw->mainTexture(), tex);
    raw->SetNativeSize();
    EXPECT_EQ(raw->rectNode()->sizeDelta(), (Vector2{32, 8}));
}

// --- Text

// The ink box of a text mesh's quads in [first, last) (four vertices each).
Rect InkBox(const UIMesh& m, std::size_t firstQuad, std::size_t quads) {
    // The box starts inside out, so the first vertex sets all four sides. The second number is a
    // count and not an end: (m, 2, 1) reads vertices 8 to 11. At least one quad is needed, and
    // callers check the mesh's size first, since nothing is bounds-checked here.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (std::size_t v = firstQuad * 4; v < (firstQuad + quads) * 4; ++v) {
        x0 = std::min(x0, m.vertices[v].position.x);
        x1 = std::max(x1, m.vertices[v].position.x);
        y0 = std::min(y0, m.vertices[v].position.y);
        y1 = std::max(y1, m.vertices[v].position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST_F(VisualsTest, TextLinesArePlacedByEveryAlignment) {
    // Rect -50..50 x -30..30, fontSize 12, "ab" over "c": where the block's
    // ink sits follows the alignment's column and row.
    std::map<int, Rect> ink;
    // The nine anchors are numbered row by row: a / 3 is the row from the top and a % 3 the column
    // from the left, which is how the loops below look them up.
    for (int a = 0; a < 9; ++a) {
        const auto anchor = static_cast<TextAnchor>(a);
        const std::string name(TextAnchorName(anchor));
        auto* text = Add<Text>(name, {100, 60});
        text->SetFontSize(12);
        text->SetText("ab\nc");
        text->SetAlignment(anchor);
        const auto& m = Built(*text);
        // Three letters with four vertices and six indices each; the line break makes no quad.
        // Quads follow the text, so 0 and 1 are "ab" and 2 is "c".
        ASSERT_EQ(m.vertices.size(), 12u) << name;
        EXPECT_EQ(m.indices.size(), 18u) << name;
        const Rect line1 = InkBox(m, 0, 2), line2 = InkBox(m, 2, 1);
        EXPECT_LT(line2.yMax(), line1.yMax()) << name << ": the second line is below the first";
        // One unit of overlap is let through, because neighbouring glyph quads may touch or cross
        // slightly.
        EXPECT_GT(InkBox(m, 1, 1).x, InkBox(m, 0, 1).xMax() - 1) << name << ": b follows a";
        ink[a] = InkBox(m, 0, 3);
        EXPECT_GE(ink[a].x, -50.0f) << name;
        EXPECT_LE(ink[a].xMax(), 50.0f) << name;
        EXPECT_GE(ink[a].y, -30.0f) << name;
        EXPECT_LE(ink[a].yMax(), 30.0f) << name;
    }
    for (int row = 0; row < 3; ++row) {
        const Rect& left = ink[row * 3], &centre = ink[row * 3 + 1], &right = ink[row * 3 + 2];
        // Ink need not begin exactly at the edge, since glyphs carry some space at their sides;
        // four units of slack are allowed from the edge at -50.
        EXPECT_LT(left.x, -46.0f) << "row " << row << ": left-aligned ink starts at the left edge";
        EXPECT_GT(right.xMax(), 46.0f) << "row " << row << ": right-aligned ink ends at the right edge";
        EXPECT_NEAR(centre.x + centre.width * 0.5f, 0.0f, 2.0f) << "row " << row << ": centred";
    }
    for (int column = 0; column < 3; ++column) {
        const Rect& upper = ink[column], &middle = ink[3 + column], &lower = ink[6 + column];
        // Six units are allowed vertically, as ink does not fill its line: none of a, b and c has
        // a descender, so the lowest ink stops above the line's bottom.
        EXPECT_GT(upper.yMax(), 24.0f) << "column " << column << ": upper ink near the top";
        EXPECT_LT(lower.y, -24.0f) << "column " << column << ": lower ink near the bottom";
        EXPECT_NEAR(middle.y + middle.height * 0.5f, 0.0f, 4.0f) << "column " << column << ": middle";
    }
}

TEST_F(VisualsTest, TextCountsVisibleGlyphsAndMarkupOnlyWithRichText) {
    struct Case {
        const char* name;
        std::string text;
        bool rich;
        std::size_t quads;  // visible glyphs; a missing glyph shows as the font's box
        int lines;
    };
    // Quads are counted per code point and not per byte, and spaces and breaks add none. A
    // trailing break opens one more line: "a\n\nbb\n" has the lines a, empty, bb and empty. As
    // plain text, "<b>a</b>" shows all its 8 characters. The stray-byte literal is split in two
    // because a hex escape would otherwise take in the following b.
    const Case cases[] = {
        {"empty", "", false, 0, 0},
        {"ascii", "abc", false, 3, 1},
        {"spaces draw nothing", "a b", false, 2, 1},
        {"two- and three-byte code points", "\xC3\xA9\xE4\xB8\xAD", false, 2, 1},
        {"four-byte code point", "\xF0\x9F\x98\x80!", false, 2, 1},
        {"a stray byte is one replacement glyph", "a\xFF" "b", false, 3, 1},
        {"empty lines count", "a\n\nbb\n", false, 3, 4},
        {"crlf breaks once", "a\r\nb", false, 2, 2},
        {"markup shows without rich text", "<b>a</b>", false, 8, 1},
        {"markup takes no room with rich text", "<b>a</b><color=#ff0000>bc</color><size=3>d</size>", true, 4, 1},
        {"unknown tags stay with rich text", "<u>a", true, 4, 1},
    };
    auto* one = Add<Text>("one line", {100, 60});
    one->SetFontSize(10);
    one->SetText("a");
    // The line height is measured rather than written down, since it depends on the font. The
    // check after it keeps a zero height from making the bounds below meaningless.
    const float lineHeight = one->preferredHeight();
    ASSERT_GT(lineHeight, 9.0f);
    for (const auto& c : cases) {
        auto* text = Add<Text>(c.name, {100, 60});
        text->SetFontSize(10);
        text->SetRichText(c.rich);
        text->SetText(c.text);
        EXPECT_EQ(Built(*text).vertices.size(), c.quads * 4) << c.name;
        if (c.lines == 0) {
            EXPECT_EQ(text->preferredWidth(), 0.0f) << c.name;
            EXPECT_EQ(text->preferredHeight(), 0.0f) << c.name;
        } else {
            EXPECT_GT(text->preferredWidth(), 0.0f) << c.name;
            // Half a line either way tells neighbouring counts apart without fixing the line
            // spacing: four lines must measure between 3.5 and 4.5 single heights.
            EXPECT_GT(text->preferredHeight(), lineHeight * (static_cast<float>(c.lines) - 0.5f)) << c.name;
            EXPECT_LT(text->preferredHeight(), lineHeight * (static_cast<float>(c.lines) + 0.5f)) << c.name;
        }
    }
    // Markup that takes no room leaves the width of the plain text.
    auto* plain = Add<Text>("plain", {100, 60});
    plain->SetFontSize(10);
    plain->SetText("abcd");
    auto* marked = Add<Text>("marked", {100, 60});
    marked->SetFontSize(10);
    marked->SetRichText(true);
    marked->SetText("<b>a</b><color=#ff0000>bc</color><size=3>d</size>");
    // Equal widths also show that the bold and size tags do not change how far the glyphs advance,
    // even with size 3 inside text of size 10.
    EXPECT_FLOAT_EQ(marked->preferredWidth(), plain->preferredWidth());
}

TEST_F(VisualsTest, TextDrawsFromTheFontsAtlas) {
    auto* text = Add<Text>("atlas", {200, 60});
    text->SetFontSize(16);
    text->SetText("IH");
    const auto& m = Built(*text);
    ASSERT_EQ(m.vertices.size(), 8u);
    // mainTexture() gives the base type, and reading single pixels needs the Texture2D.
    auto texture = std::dynamic_pointer_cast<Texture2D>(text->mainTexture());
    ASSERT_NE(texture, nullptr) << "the glyph atlas is the texture";
    // The middle column of the I's quad in the atlas is its stem: covered top to bottom.
    const UIVertex& bl = m.vertices[0];
    const UIVertex& tr = m.vertices[2];
    // Halfway between the left and right uv of the first quad, turned into a pixel column of the
    // atlas.
    const int u = static_cast<int>((bl.uv0.x + tr.uv0.x) * 0.5f * static_cast<float>(texture->width()));
    int inked = 0;
    // Takes nine samples from 0.1 to 0.9 of the quad's height. The bound 0.95 lies between two
    // steps, so the rounding that builds up in f can't add or lose one. Eight hits are enough,
    // which leaves room for one miss.
    for (float f = 0.1f; f < 0.95f; f += 0.1f) {
        const float v = bl.uv0.y + (tr.uv0.y - bl.uv0.y) * f;
        // uv (0, 0) is the atlas's bottom-left; its rows are stored top first.
        const int y = texture->height() - 1 - static_cast<int>(v * static_cast<float>(texture->height()));
        // The fourth channel holds the glyph's coverage, and a pixel counts as inked when it is
        // more than about half covered.
        if (texture->GetPixel(u, y)[3] > 128) ++inked;
    }
    EXPECT_GE(inked, 8) << "the I's stem runs down its middle column";
}

TEST_F(VisualsTest, TextChangesRebuildTheMeshAndSceneFieldsKeepTheirForms) {
    auto* obj = engine.Instantiate(
        json{{"name", "label"},
             {"components",
              {{{"type", "Text"},
                {"fields", {{"text", "hi"}, {"fontSize", 20}, {"alignment", "LowerRight"}, {"font", "Serif"}, {"color", "#00ff00"}}}}}}},
        canvas->sceneObject());
    auto* text = obj->GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "hi");
    EXPECT_EQ(text->fontSize, 20);
    EXPECT_EQ(text->alignment(), TextAnchor::LowerRight);
    EXPECT_EQ(text->font(), "Serif");
    const auto& m = Built(*text);
    ASSERT_EQ(m.vertices.size(), 8u);
    EXPECT_EQ(m.vertices[0].color, (Color32{0, 255, 0, 255}));
    // The count is taken after the first build, so the equal text has to leave it alone even
    // though Built() asks for another rebuild.
    const auto builds = text->meshRebuilds();
    text->SetText("hi");  // unchanged: nothing to do
    Built(*text);
    EXPECT_EQ(text->meshRebuilds(), builds);
    text->SetText("hey");
    EXPECT_EQ(Built(*text).vertices.size(), 12u);

    const auto* cls = ComponentRegistry::Instance().Find("Text");
    // The field takes an anchor as a number or a name and gives back the name: 4 is row 1, column
    // 1, the middle centre. Numbers run from 0 to 8, so 9 is out of range, while an unknown name
    // or a negative font size is an invalid argument.
    cls->FindField("alignment")->set(*text, json(4));
    EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(cls->FindField("alignment")->get(*text), json("MiddleCenter"));
    EXPECT_THROW(cls->FindField("alignment")->set(*text, json(9)), std::out_of_range);
    EXPECT_THROW(cls->FindField("alignment")->set(*text, json("Middle")), std::invalid_argument);
    EXPECT_THROW(cls->FindField("fontSize")->set(*text, json(-1)), std::invalid_argument);
}

// --- InputField

TEST_F(VisualsTest, InputFieldRefreshesItsLabelAndPlaceholderAndTellsItsListeners) {
    // The two references are names of child objects, as "Hint" shows, which is no component type.
    // The children come after the component in the JSON, yet both references are set once
    // Instantiate returns.
    auto* obj = engine.Instantiate(
        json{{"name", "field"},
             {"components", {{{"type", "InputField"}, {"fields", {{"textComponent", "Text"}, {"placeholder", "Hint"}, {"characterLimit", 3}}}}}},
             {"children",
              {{{"name", "Text"}, {"components", {{{"type", "Text"}}}}},
               {{"name", "Hint"}, {"components", {{{"type", "Text"}, {"fields", {{"text", "type here"}}}}}}}}}},
        canvas->sceneObject());
    auto* field = obj->GetComponent<InputField>();
    ASSERT_NE(field, nullptr);
    Text* label = field->textComponent();
    Graphic* hint = field->placeholder();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->enabled());

    std::vector<std::string> changed, ended;
    field->onValueChanged.AddListener([&](const std::string& t) { changed.push_back(t); });
    field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });

    field->SetText("ab");
    EXPECT_EQ(label->text, "ab");
    EXPECT_FALSE(hint->enabled());
    field->SetText("ab");           // no change, no event
    // The joined text would have six code points, and the limit of 3 keeps a, b and the accented
    // letter. That is four bytes, so the limit is not counted in bytes.
    field->Append("\xC3\xA9xyz");   // cut to three code points
    EXPECT_EQ(field->text(), "ab\xC3\xA9");
    // Refreshes the label and brings back the placeholder like SetText, but raises no event, which
    // is why the list of changes below has no empty string.
    field->SetTextWithoutNotify("");
    EXPECT_EQ(label->text, "");
    EXPECT_TRUE(hint->enabled());
    // Losing the selection ends an edit in progress; an unfocused field has none to end.
    EventSystem::Of(engine).SetSelectedObject(obj);
    EventSystem::Of(engine).SetSelectedObject(nullptr);
    EXPECT_THAT(ended, ElementsAre(""));
    field->SetText("q");
    field->OnDeselect(*std::make_unique<BaseEventData>());
    EXPECT_THAT(ended, ElementsAre(""));
    EXPECT_THAT(changed, ElementsAre("ab", "ab\xC3\xA9", "q"));

    // Zero means no limit, not a limit of no characters.
    field->SetCharacterLimit(0);
    field->SetText("longer than three");
    // One line: the start of the text that fits the label's rect.
    EXPECT_FALSE(label->text.empty());
    // rfind from position 0 succeeds only if the label is a prefix of the text. An empty label
    // would pass as well, hence the check before it.
    EXPECT_EQ(std::string("longer than three").rfind(label->text, 0), 0u) << label->text;
    field->SetCharacterLimit(2);  // a lower limit cuts the text
    EXPECT_EQ(field->text(), "lo");
    EXPECT_EQ(label->text, "lo");
    EXPECT_THROW(field->SetCharacterLimit(-1), std::invalid_argument);
}

// --- RectMask

TEST_F(VisualsTest, NestedMasksClipHitTestsAndGiveTheIntersectionAsClipRect) {
    // Canvas 400 x 300 from (0, 0). Outer mask: x 100..300, y 100..200;
    // inner mask: x 250..350, y 50..150; the button covers both.
    auto place = [](RectNode* rn, Rect world) {
        // With both anchors and the pivot at the bottom-left corner, the anchored position is the
        // offset from the parent's bottom-left corner and the size delta is the full size. The
        // rect passed in is thus relative to the parent, and equals the world rect only directly
        // under the canvas.
        rn->SetAnchorMin({0, 0});
        rn->SetAnchorMax({0, 0});
        rn->SetPivot({0, 0});
        rn->SetAnchoredPosition({world.x, world.y});
        rn->SetSizeDelta({world.width, world.height});
    };
    auto* outer = Add<RectMask>("outer", {0, 0});
    place(outer->sceneObject()->transform().asRectNode(), {100, 100, 200, 100});
    auto* inner = Add<RectMask>("inner", {0, 0}, outer->sceneObject());
    // Its parent starts at (100, 100).
    place(inner->sceneObject()->transform().asRectNode(), {150, -50, 100, 100});
    auto* button = Add<Image>("button", {0, 0}, inner->sceneObject());
    place(button->rectNode(), {-250, -150, 400, 300});  // the whole screen
    auto* free = Add<Image>("free", {0, 0});
    place(free->rectNode(), {0, 0, 400, 300});

    // clipRect() is the mask's own rect, while ClipRectFor() intersects all enabled masks above a
    // graphic: x 250..300 and y 100..150 here. A graphic with no mask above it gets no value,
    // which means unclipped.
    EXPECT_EQ(outer->clipRect(), (Rect{100, 100, 200, 100}));
    EXPECT_EQ(inner->clipRect(), (Rect{250, 50, 100, 100}));
    EXPECT_EQ(RectMask::ClipRectFor(*button), (Rect{250, 100, 50, 50}));
    EXPECT_EQ(RectMask::ClipRectFor(*free), std::nullopt);

    struct Case {
        Vector2 point;
        bool hit;
    };
    const Case cases[] = {
        {{275, 125}, true},   // inside both
        {{150, 150}, false},  // inside the outer only
        {{320, 75}, false},   // inside the inner only
        {{10, 10}, false},    // outside both
    };
    for (const auto& c : cases) {
        EXPECT_EQ(button->Raycast(c.point), c.hit) << c.point.x << "," << c.point.y;
        // The unmasked image is hit at each of the points, so the button's misses come from the
        // masks.
        EXPECT_TRUE(free->Raycast(c.point));
    }

    // A disabled mask clips nothing.
    inner->SetEnabled(false);
    EXPECT_EQ(RectMask::ClipRectFor(*button), (Rect{100, 100, 200, 100}));
    EXPECT_TRUE(button->Raycast({150, 150}));
    inner->SetEnabled(true);
    // Masks that do not overlap leave nothing.
    place(inner->sceneObject()->transform().asRectNode(), {250, 0, 10, 10});
    const auto none = RectMask::ClipRectFor(*button);
    // An empty overlap still gives a rect, one with no area. No value would mean the opposite, a
    // graphic that isn't clipped at all.
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->width * none->height, 0);
}

TEST_F(VisualsTest, TextDrawsWithTheContentFontItNames) {
    // A monospaced content font: "iiii" and "MMMM" take the same room with it,
    // not with the default font.
    testsupport::TempDir dir("visuals-font");
    std::filesystem::create_directories(dir.path() / "Resources" / "Fonts");
    // Without an error_code argument copy_file throws when the font is not installed, so the test
    // fails right here. The copy is found as "Fonts/Mono", below Resources and without its ending.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                               dir.path() / "Resources" / "Fonts" / "Mono.ttf");
    Application::SetContentPath(dir.path());
    // Makes a new Text for each measurement. The preferred width can be read without building a
    // mesh, and an empty font name means the default font.
    auto width = [&](const std::string& font, const std::string& s) {
        auto* text = Add<Text>(font + s, {400, 60});
        text->SetFontSize(20);
        text->SetFont(font);
        text->SetText(s);
        return text->preferredWidth();
    };
    EXPECT_FLOAT_EQ(width("Fonts/Mono", "iiii"), width("Fonts/Mono", "MMMM"));
    EXPECT_LT(width("", "iiii"), width("", "MMMM")) << "the default font is proportional";
    // Starts listening only now, so lines logged by the earlier measurements are not among those
    // looked at below.
    LogLines log;
    EXPECT_FLOAT_EQ(width("Fonts/Missing", "iiii"), width("", "iiii")) << "a missing font draws with the default";
    // Stops here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("no font 'Fonts/Missing'"), std::string::npos) << log.lines.back();
}

}  // namespace
}  // namespace ardel::engine::testing
