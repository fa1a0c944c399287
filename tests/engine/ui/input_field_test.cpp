// The input field's caret and scrolling: the blink follows the real frame
// clock and restarts on each key, a fixed clock holds it still, the caret
// and selection are quads of the caret graphic at the label's caret stops,
// and a single-line field scrolls to keep the caret inside its label; the
// pointer selects by double-click and drag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/engine_classes.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {
namespace {

using json = nlohmann::json;

// A clock the test steps by hand; not a FixedClock, so the caret blinks.
class HandClock final : public Clock {
public:
    double NextFrameDelta() override { return step; }
    double step = 0.1;
};

class InputFieldTest : public ::testing::Test {
public:
    InputFieldTest() {
        RegisterEngineClasses();
        engine.SetScreenSize(400, 200);
        SceneObject* canvas = engine.CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* obj = engine.Instantiate(
            json{{"name", "field"},
                 {"components",
                  {{{"type", "RectNode"}, {"fields", {{"sizeDelta", {100, 30}}}}},
                   {{"type", "Image"}},
                   {{"type", "InputField"}, {"fields", {{"textComponent", "Text"}}}}}},
                 {"children",
                  {{{"name", "Text"},
                    {"components",
                     {{{"type", "RectNode"}, {"fields", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}}}},
                      {{"type", "Text"}, {"fields", {{"fontSize", 16}, {"raycastTarget", false}}}}}}}}}},
            canvas);
        field = obj->GetComponent<InputField>();
        engine.Tick();
    }
    void Type(const std::string& text) {
        Input::Of(engine).FeedText(text);
        engine.Tick();
    }
    InputFieldCaret* Caret() const {
        SceneObject* at = field->sceneObject()->Find("field Input Caret");
        return at ? at->GetComponent<InputFieldCaret>() : nullptr;
    }

    HandClock* clock = new HandClock;
    Engine engine{std::unique_ptr<Clock>(clock)};
    InputField* field = nullptr;
};

TEST_F(InputFieldTest, TheCaretBlinksAndEachKeyShowsItAgain) {
    ASSERT_NE(field, nullptr);
    field->ActivateInputField();
    ASSERT_TRUE(field->isFocused());
    // 0.85 blinks a second: on for the first 0.588 s of each 1.176 s.
    clock->step = 0.1;
    std::string seen;
    for (int i = 0; i < 12; ++i) {
        engine.Tick();
        seen += field->caretVisible() ? '|' : '.';
    }
    EXPECT_EQ(seen, "|||||......|");
    Type("a");
    EXPECT_TRUE(field->caretVisible());
    engine.Tick();
    EXPECT_TRUE(field->caretVisible());
    field->DeactivateInputField();
    EXPECT_FALSE(field->caretVisible());
    // Under a fixed frame clock the caret stands still, for snapshots.
    engine.SetClock(std::make_unique<FixedClock>(0.1));
    field->ActivateInputField();
    for (int i = 0; i < 12; ++i) {
        engine.Tick();
        EXPECT_TRUE(field->caretVisible()) << i;
    }
}

TEST_F(InputFieldTest, CaretAndSelectionAreQuadsAtTheCaretStops) {
    engine.SetClock(std::make_unique<FixedClock>(0.02));
    field->ActivateInputField();
    Type("abc");
    InputFieldCaret* caret = Caret();
    ASSERT_NE(caret, nullptr);
    // Drawn before the label, so the selection lies behind the text.
    EXPECT_LT(caret->sceneObject()->transform().GetSiblingIndex(),
              field->textComponent()->sceneObject()->transform().GetSiblingIndex());
    const Text::CaretLayout stops = field->textComponent()->LayoutCarets();
    ASSERT_EQ(stops.stops.size(), 4u);
    const auto& mesh = caret->mesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);  // the caret alone
    EXPECT_FLOAT_EQ(mesh.vertices[0].position.x, std::floor(stops.stops[3].x + 0.5f));
    EXPECT_FLOAT_EQ(mesh.vertices[1].position.y - mesh.vertices[0].position.y, stops.ascender - stops.descender);
    // Shift+Home: the selection box spans a..c, then the caret at 0.
    Input& in = Input::Of(engine);
    in.FeedKey(KeyCode::LeftShift, true);
    in.FeedKey(KeyCode::Home, true);
    in.FeedKey(KeyCode::Home, false);
    in.FeedKey(KeyCode::LeftShift, false);
    engine.Tick();
    ASSERT_EQ(caret->mesh().vertices.size(), 8u);
    const auto& v = caret->mesh().vertices;
    EXPECT_FLOAT_EQ(v[0].position.x, stops.stops[0].x);
    EXPECT_FLOAT_EQ(v[2].position.x, stops.stops[3].x);
    EXPECT_EQ(v[0].color, ToColor32(field->selectionColor()));
    field->DeactivateInputField();
    engine.Tick();
    EXPECT_TRUE(caret->mesh().vertices.empty());
}

TEST_F(InputFieldTest, ALongSingleLineScrollsToKeepTheCaretInside) {
    engine.SetClock(std::make_unique<FixedClock>(0.02));
    field->ActivateInputField();
    Type("the quick brown fox jumps over the lazy dog");
    Text* label = field->textComponent();
    EXPECT_GT(field->drawStart(), 0);
    EXPECT_THAT(field->text(), ::testing::EndsWith(label->text));
    EXPECT_EQ(label->Lines().size(), 1u);
    EXPECT_LE(label->preferredWidth(), label->rectNode()->rect().width);
    // Home brings the start back into view.
    Input::Of(engine).FeedKey(KeyCode::Home, true);
    Input::Of(engine).FeedKey(KeyCode::Home, false);
    engine.Tick();
    EXPECT_EQ(field->drawStart(), 0);
    EXPECT_THAT(field->text(), ::testing::StartsWith(label->text));
    // Unfocused, the field shows its start.
    Input::Of(engine).FeedKey(KeyCode::End, true);
    Input::Of(engine).FeedKey(KeyCode::End, false);
    engine.Tick();
    field->DeactivateInputField();
    EXPECT_EQ(field->drawStart(), 0);
    EXPECT_EQ(label->Lines().size(), 1u);
    EXPECT_THAT(field->text(), ::testing::StartsWith(label->text));
    EXPECT_LT(label->text.size(), field->text().size());
}

// The pointer selects: a double-click takes the word under it (the whole
// text of a masked field), a drag from a press takes what it passes over.
class InputFieldPointerTest : public InputFieldTest {
public:
    InputFieldPointerTest() {
        engine.SetClock(std::make_unique<FixedClock>(0.02));
        // Wide enough that the whole text shows, so caret stops are text positions.
        field->sceneObject()->transform().asRectNode()->SetSizeDelta({380, 30});
        engine.Tick();
    }
    // Screen point of caret stop `k` on the label's first line.
    Vector2 StopPoint(std::size_t k) const {
        const Text* label = field->textComponent();
        const Text::CaretLayout layout = label->LayoutCarets();
        const float middle = (layout.ascender + layout.descender) * 0.5f;
        EXPECT_EQ(field->drawStart(), 0);
        const auto& s = layout.stops.at(k);
        const Vector3 p = label->transform().TransformPoint({s.x, s.baseline + middle, 0});
        return {p.x, p.y};
    }
    void Pointer(Vector2 at, std::optional<bool> down = std::nullopt) {
        Input& in = Input::Of(engine);
        in.FeedMousePosition(at);
        if (down) in.FeedMouseButton(0, *down);
        engine.Tick();
    }
    void Click(Vector2 at) {
        Pointer(at, true);
        Pointer(at, false);
    }
    std::pair<int, int> Selection() const {
        return {std::min(field->selectionAnchorPosition(), field->selectionFocusPosition()),
                std::max(field->selectionAnchorPosition(), field->selectionFocusPosition())};
    }
};

TEST_F(InputFieldPointerTest, DoubleClickSelectsTheWordAndDragSelectsTheSpan) {
    field->ActivateInputField();
    Type("hello big_world 42");
    const struct {
        std::size_t stop;
        std::pair<int, int> word;
    } cases[] = {
        {2, {0, 5}},     // inside "hello"
        {0, {0, 5}},     // at its start
        {5, {0, 5}},     // just after it: the word before a space
        {9, {6, 15}},    // "big_world": '_' joins the word
        {16, {16, 18}},  // digits are a word
        {18, {16, 18}},  // at the end of the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        Click(StopPoint(c.stop));
        Click(StopPoint(c.stop));
        EXPECT_EQ(Selection(), c.word);
        // A third press starts over: the caret alone, where it fell.
        Click(StopPoint(c.stop));
        EXPECT_EQ(Selection(), (std::pair<int, int>(static_cast<int>(c.stop), static_cast<int>(c.stop))));
        for (int i = 0; i < 20; ++i) engine.Tick();  // past the double-click time
    }
    // Two presses far apart in time are two single clicks.
    Click(StopPoint(2));
    for (int i = 0; i < 20; ++i) engine.Tick();
    Click(StopPoint(2));
    EXPECT_EQ(Selection(), (std::pair<int, int>(2, 2)));

    // Drag from stop 1 to stop 13 and back to stop 8: the selection follows the pointer.
    Pointer(StopPoint(1), true);
    Pointer(StopPoint(13));
    EXPECT_EQ(field->selectionAnchorPosition(), 1);
    EXPECT_EQ(field->selectionFocusPosition(), 13);
    Pointer(StopPoint(8));
    Pointer(StopPoint(8), false);
    EXPECT_EQ(Selection(), (std::pair<int, int>(1, 8)));
    EXPECT_EQ(field->text(), "hello big_world 42") << "selecting changes no text";
}

TEST_F(InputFieldPointerTest, AMaskedFieldSelectsAllOnDoubleClick) {
    field->SetContentType(InputField::ContentType::Password);
    field->ActivateInputField();
    Type("hunter two");
    Click(StopPoint(3));
    Click(StopPoint(3));
    EXPECT_EQ(Selection(), (std::pair<int, int>(0, 10)));
}

}  // namespace
}  // namespace ardel::engine
