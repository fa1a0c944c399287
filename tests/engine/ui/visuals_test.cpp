#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

void ExpectNear(Vector2 got, Vector2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
}
Vector2 Pos(const UIVertex& v) { return {v.position.x, v.position.y}; }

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
    explicit AtlasListener(SpriteAtlasManager::Listener fn) : id(SpriteAtlasManager::AddAtlasRequested(std::move(fn))) {}
    ~AtlasListener() { SpriteAtlasManager::RemoveAtlasRequested(id); }
    std::uint64_t id;
};

// The warnings and errors logged while it lives.
struct LogLines {
    LogLines() : id(Log::AddListener([this](const LogEntry& e) { lines.push_back(e.condition); })) {}
    ~LogLines() { Log::RemoveListener(id); }
    std::vector<std::string> lines;
    std::uint64_t id;
};

class VisualsTest : public EngineTest {
public:
    VisualsTest() {
        RegisterEngineClasses();
        engine.SetScreenSize(400, 300);
        canvas = engine.CreateObject("canvas")->AddComponent<Canvas>();
    }
    template <class T>
    T* Add(const std::string& name, Vector2 size, SceneObject* parent = nullptr) {
        auto* obj = engine.CreateObject(name, parent ? parent : canvas->sceneObject());
        obj->AddComponent<RectNode>()->SetSizeDelta(size);
        return obj->AddComponent<T>();
    }
    const UIMesh& Built(Graphic& g) {
        UiSystem::Of(engine).Rebuild();
        return g.mesh();
    }
    Canvas* canvas;
};

// --- Image

TEST_F(VisualsTest, ImageQuadTakesTheSpriteRectAsUvsAndPreserveAspectFitsItByThePivot) {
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
        const Rect r = image->rectNode()->rect();
        const Vector2 shift{r.x, r.y};
        ExpectNear(Pos(m.vertices[0]), {c.drawn.x + shift.x, c.drawn.y + shift.y}, std::string(c.name) + " bottom-left");
        ExpectNear(Pos(m.vertices[2]), {c.drawn.xMax() + shift.x, c.drawn.yMax() + shift.y}, std::string(c.name) + " top-right");
        ExpectNear(m.vertices[0].uv0, c.uvMin, std::string(c.name) + " uv bottom-left");
        ExpectNear(m.vertices[2].uv0, c.uvMax, std::string(c.name) + " uv top-right");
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
    image->SetNativeSize();
    EXPECT_EQ(image->rectNode()->sizeDelta(), (Vector2{40, 40}));

    image->SetSprite(atlas->GetSprite("band"));
    EXPECT_EQ(image->preferredWidth(), 8);
    EXPECT_EQ(image->preferredHeight(), 2);
    image->SetNativeSize();
    EXPECT_EQ(image->rectNode()->sizeDelta(), (Vector2{8, 2}));
    const auto& m = Built(*image);
    ExpectNear(Pos(m.vertices[0]), {-4, -1}, "native quad");
}

TEST_F(VisualsTest, AtlasSpriteArrivesWhenTheRequestIsAnsweredLater) {
    auto atlas = Cards("late-cards");
    std::vector<std::string> asked;
    SpriteAtlasManager::Callback answer;
    AtlasListener listener([&](const std::string& tag, const SpriteAtlasManager::Callback& cb) {
        asked.push_back(tag);
        answer = cb;
    });
    auto* a = Add<Image>("a", {10, 10});
    auto* b = Add<Image>("b", {10, 10});
    auto* gone = Add<Image>("gone", {10, 10});
    auto* changed = Add<Image>("changed", {10, 10});
    EXPECT_TRUE(a->SetSpriteFromAtlas("late-cards", "king"));
    EXPECT_TRUE(b->SetSpriteFromAtlas("late-cards", "ace"));
    EXPECT_TRUE(gone->SetSpriteFromAtlas("late-cards", "ace"));
    EXPECT_TRUE(changed->SetSpriteFromAtlas("late-cards", "ace"));
    // One request for the tag, however many images wait.
    EXPECT_THAT(asked, ElementsAre("late-cards"));
    EXPECT_TRUE(a->awaitingSprite());
    EXPECT_EQ(a->sprite(), nullptr);
    engine.DestroyImmediate(gone->sceneObject());
    auto other = Cards("other")->GetSprite("band");
    changed->SetSprite(other);  // asked for something else meanwhile

    ASSERT_TRUE(answer);
    answer(atlas);
    EXPECT_EQ(a->sprite(), atlas->GetSprite("king"));
    EXPECT_FALSE(a->awaitingSprite());
    EXPECT_EQ(b->sprite(), atlas->GetSprite("ace"));
    EXPECT_EQ(changed->sprite(), other);
    EXPECT_EQ(a->spriteSource(), (json{{"atlas", "late-cards"}, {"name", "king"}}));
    ExpectNear(Built(*a).vertices[0].uv0, {0.5f, 0}, "king uv");
    EXPECT_EQ(SpriteAtlasRegistry::pendingCount(), 0u);

    // Now loaded: a later image gets its sprite at once, with no new request.
    auto* c = Add<Image>("c", {10, 10});
    c->SetSpriteSource({{"atlas", "late-cards"}, {"name", "ace"}});
    EXPECT_EQ(c->sprite(), atlas->GetSprite("ace"));
    EXPECT_EQ(asked.size(), 1u);
    SpriteAtlasRegistry::Unregister("late-cards");
}

TEST_F(VisualsTest, SceneFieldAtlasSpriteIsAnsweredByTheListenerAtOnce) {
    auto atlas = Cards("scene-cards");
    AtlasListener listener([&](const std::string& tag, const SpriteAtlasManager::Callback& cb) {
        cb(tag == "scene-cards" ? atlas : nullptr);
    });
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
    image->SetSpriteSource({{"atlas", "scene-cards"}, {"name", "queen"}});
    EXPECT_EQ(image->sprite(), nullptr);
    image->SetSpriteSource({{"atlas", "no-such-tag"}, {"name", "x"}});
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_FALSE(image->awaitingSprite());
    EXPECT_THAT(log.lines, ElementsAre("SpriteAtlas 'scene-cards' has no sprite 'queen'",
                                       "SpriteAtlas request for tag 'no-such-tag' found no atlas"));
    EXPECT_THROW(image->SetSpriteSource(json{{"atlas", "scene-cards"}}), std::invalid_argument);
    SpriteAtlasRegistry::Unregister("scene-cards");
}

TEST_F(VisualsTest, WithoutAListenerTheImageStaysEmptyAndTheLogSaysWhy) {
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
    std::vector<std::uint8_t> rgba(8 * 4 * 4, 200);
    std::ofstream(dir.path() / "Resources/art/sheet.png", std::ios::binary) << codec::EncodePNG(8, 4, rgba.data());
    std::ofstream(dir.path() / "Resources/art/deck.atlas.json")
        << R"({"tag": "res-deck", "sprites": [{"name": "ace", "texture": "art/sheet", "rect": [0, 0, 4, 4]}]})";
    Application::SetContentPath(dir.path());
    auto atlas = Resources::Load<SpriteAtlas>("art/deck", AssetKind::SpriteAtlas);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(SpriteAtlasRegistry::Find("res-deck"), atlas);

    auto* image = Add<Image>("img", {10, 10});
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

TEST_F(VisualsTest, TextLinesArePlacedByEveryAlignment) {
    struct Case {
        TextAnchor anchor;
        Vector2 line0, line1;  // bottom-left corner of each line's first quad
    };
    // Rect -50..50 x -30..30; fontSize 10: quads 6 x 10; "ab" is 12 wide, "c" 6, the block 20 high.
    const Case cases[] = {
        {TextAnchor::UpperLeft, {-50, 20}, {-50, 10}},   {TextAnchor::UpperCenter, {-6, 20}, {-3, 10}},
        {TextAnchor::UpperRight, {38, 20}, {44, 10}},    {TextAnchor::MiddleLeft, {-50, 0}, {-50, -10}},
        {TextAnchor::MiddleCenter, {-6, 0}, {-3, -10}},  {TextAnchor::MiddleRight, {38, 0}, {44, -10}},
        {TextAnchor::LowerLeft, {-50, -20}, {-50, -30}}, {TextAnchor::LowerCenter, {-6, -20}, {-3, -30}},
        {TextAnchor::LowerRight, {38, -20}, {44, -30}},
    };
    for (const auto& c : cases) {
        const std::string name(TextAnchorName(c.anchor));
        auto* text = Add<Text>(name, {100, 60});
        text->SetFontSize(10);
        text->SetText("ab\nc");
        text->SetAlignment(c.anchor);
        const auto& m = Built(*text);
        ASSERT_EQ(m.vertices.size(), 12u) << name;
        EXPECT_EQ(m.indices.size(), 18u) << name;
        ExpectNear(Pos(m.vertices[0]), c.line0, name + " line 1");
        ExpectNear(Pos(m.vertices[4]), {c.line0.x + 6, c.line0.y}, name + " second glyph");
        ExpectNear(Pos(m.vertices[8]), c.line1, name + " line 2");
        ExpectNear(Pos(m.vertices[10]), {c.line1.x + 6, c.line1.y + 10}, name + " line 2 top-right");
    }
}

TEST_F(VisualsTest, TextCountsCodePointsAndMarkupOnlyWithRichText) {
    struct Case {
        const char* name;
        std::string text;
        bool rich;
        std::size_t quads;
        float width, height;  // preferred, at fontSize 10
    };
    const Case cases[] = {
        {"empty", "", false, 0, 0, 0},
        {"ascii", "abc", false, 3, 18, 10},
        {"two- and three-byte code points", "\xC3\xA9\xE4\xB8\xAD", false, 2, 12, 10},
        {"four-byte code point", "\xF0\x9F\x98\x80!", false, 2, 12, 10},
        {"a stray byte is one code point", "a\xFF" "b", false, 3, 18, 10},
        {"a cut-off sequence is one code point", "a\xE4\xB8", false, 3, 18, 10},
        {"empty lines count", "a\n\nbb\n", false, 3, 12, 40},
        {"crlf breaks once", "a\r\nb", false, 2, 6, 20},
        {"markup shows without rich text", "<b>a</b>", false, 8, 48, 10},
        {"markup takes no room with rich text", "<b>a</b><color=#ff0000>bc</color><size=3>d</size>", true, 4, 24, 10},
        {"unknown tags stay with rich text", "<u>a", true, 4, 24, 10},
    };
    for (const auto& c : cases) {
        auto* text = Add<Text>(c.name, {100, 60});
        text->SetFontSize(10);
        text->SetRichText(c.rich);
        text->SetText(c.text);
        EXPECT_EQ(Built(*text).vertices.size(), c.quads * 4) << c.name;
        EXPECT_FLOAT_EQ(text->preferredWidth(), c.width) << c.name;
        EXPECT_FLOAT_EQ(text->preferredHeight(), c.height) << c.name;
    }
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
    const auto builds = text->meshRebuilds();
    text->SetText("hi");  // unchanged: nothing to do
    Built(*text);
    EXPECT_EQ(text->meshRebuilds(), builds);
    text->SetText("hey");
    EXPECT_EQ(Built(*text).vertices.size(), 12u);

    const auto* cls = ComponentRegistry::Instance().Find("Text");
    cls->FindField("alignment")->set(*text, json(4));
    EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(cls->FindField("alignment")->get(*text), json("MiddleCenter"));
    EXPECT_THROW(cls->FindField("alignment")->set(*text, json(9)), std::out_of_range);
    EXPECT_THROW(cls->FindField("alignment")->set(*text, json("Middle")), std::invalid_argument);
    EXPECT_THROW(cls->FindField("fontSize")->set(*text, json(-1)), std::invalid_argument);
}

// --- InputField

TEST_F(VisualsTest, InputFieldRefreshesItsLabelAndPlaceholderAndTellsItsListeners) {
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
    field->Append("\xC3\xA9xyz");   // cut to three code points
    EXPECT_EQ(field->text(), "ab\xC3\xA9");
    field->SetTextWithoutNotify("");
    EXPECT_EQ(label->text, "");
    EXPECT_TRUE(hint->enabled());
    BaseEventData data;
    field->SetText("q");
    field->OnDeselect(data);
    EXPECT_THAT(changed, ElementsAre("ab", "ab\xC3\xA9", "q"));
    EXPECT_THAT(ended, ElementsAre("q"));

    field->SetCharacterLimit(0);
    field->SetText("longer than three");
    EXPECT_EQ(label->text, "longer than three");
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
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->width * none->height, 0);
}

}  // namespace
}  // namespace ardel::engine::testing
