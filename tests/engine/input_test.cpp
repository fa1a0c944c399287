// Input as components read it: keys, mouse buttons, wheel and touches fed
// between frames and seen from the next frame on, key codes by name and
// number, and input scripts (JSON event lists) played at their frames and
// times, with errors that name the source, the event and the problem.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/input/input_recorder.h"
#include "engine/input/input_script.h"
#include "support/temp_dir.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using ::testing::HasSubstr;

class InputTest : public EngineTest {
public:
    // Feeds and reads both go through the Input that belongs to the fixture's engine, so what a
    // test feeds shows up when that same engine ticks.
    Input& input() { return Input::Of(engine); }
};

TEST_F(InputTest, KeysAreDownAndUpForTheFrameAfterTheFeed) {
    input().FeedKey(KeyCode::Space, true);
    EXPECT_FALSE(input().GetKeyDown(KeyCode::Space));  // not before the frame boundary
    // Tick is the frame boundary: it takes in what was fed since the last one. GetKeyDown and
    // GetKeyUp then hold for this one frame, while GetKey holds until a release is taken in.
    engine.Tick();
    EXPECT_TRUE(input().GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input().GetKey(KeyCode::Space));
    input().FeedKey(KeyCode::Space, true);  // a repeat while held is no new press
    engine.Tick();
    EXPECT_FALSE(input().GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input().GetKey(KeyCode::Space));
    input().FeedKey(KeyCode::Space, false);
    engine.Tick();
    EXPECT_TRUE(input().GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(input().GetKey(KeyCode::Space));
    engine.Tick();
    EXPECT_FALSE(input().GetKeyUp(KeyCode::Space));

    // Down and up between two frames: both are seen, the key is not held.
    input().FeedKey(KeyCode::A, true);
    // The release must not cancel the press that is still waiting, or a quick tap between two
    // frames would be lost.
    input().FeedKey(KeyCode::A, false);
    engine.Tick();
    EXPECT_TRUE(input().GetKeyDown(KeyCode::A));
    EXPECT_TRUE(input().GetKeyUp(KeyCode::A));
    EXPECT_FALSE(input().GetKey(KeyCode::A));
}

TEST_F(InputTest, MouseButtonsAreKeysToo) {
    input().FeedMouseButton(1, true);
    engine.Tick();
    EXPECT_TRUE(input().GetMouseButtonDown(1));
    EXPECT_TRUE(input().GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(input().GetMouseButton(0));
    // Asking about a button that does not exist is harmless and gives false, while feeding one, as
    // on the next line, throws.
    EXPECT_FALSE(input().GetMouseButton(7));
    EXPECT_THROW(input().FeedMouseButton(3, true), std::invalid_argument);
}

TEST_F(InputTest, WheelMovementAddsUpForOneFrame) {
    input().FeedScroll({0, -1});
    input().FeedScroll({1, -2});
    engine.Tick();
    // The two feeds add up per axis: 0 + 1 = 1 and -1 - 2 = -3. With no new feed, the next Tick
    // brings the sum back to zero.
    EXPECT_EQ(input().mouseScrollDelta(), (Vector2{1, -3}));
    engine.Tick();
    EXPECT_EQ(input().mouseScrollDelta(), (Vector2{0, 0}));
}

TEST_F(InputTest, TouchPhasesFollowTheFinger) {
    input().FeedTouch(4, TouchPhase::Began, {10, 10});
    engine.Tick();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).fingerId, 4);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
    // A finger that is down but sends nothing new stays in the list and turns Stationary by
    // itself.
    engine.Tick();
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Stationary);
    input().FeedTouch(4, TouchPhase::Moved, {13, 14});
    input().FeedTouch(4, TouchPhase::Moved, {15, 20});
    engine.Tick();
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Moved);
    // The delta spans the whole frame, from (10, 10) to (15, 20), and not just the last of the two
    // moves, which would give (2, 6).
    EXPECT_EQ(input().GetTouch(0).deltaPosition, (Vector2{5, 10}));
    EXPECT_EQ(input().GetTouch(0).position, (Vector2{15, 20}));
    input().FeedTouch(4, TouchPhase::Ended, {15, 20});
    input().FeedTouch(9, TouchPhase::Moved, {0, 0});  // never went down: ignored
    engine.Tick();
    // The ended touch stays readable for this one frame so that components can react to it. A
    // count of 1 also shows that finger 9 was not added.
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
    engine.Tick();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_THROW(input().GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, KeyCodesByNameAndNumber) {
    EXPECT_EQ(KeyCodeFromName("Space"), KeyCode::Space);
    EXPECT_EQ(KeyCodeFromName("Z"), KeyCode::Z);
    EXPECT_EQ(KeyCodeFromName("Alpha7"), KeyCode::Alpha7);
    EXPECT_EQ(KeyCodeFromName("F12"), KeyCode::F12);
    // Names are matched with their exact case.
    EXPECT_EQ(KeyCodeFromName("space"), std::nullopt);
    EXPECT_EQ(KeyCodeFromNumber(27), KeyCode::Escape);
    EXPECT_EQ(KeyCodeFromNumber(500), std::nullopt);
    // Checks that each listed code gives back its own name. Two names listed for the same code
    // would fail here, as only one of them can be returned.
    for (const auto& [name, code] : AllKeyCodes()) EXPECT_EQ(KeyCodeName(code), name);
}

// Frames count from 1, the first Tick. The list is deliberately out of order, with frame 2 after
// frame 3, so events must play by their frame and not by their place. Code 32 is Space given by
// number, so the two key events act on the same key.
TEST_F(InputTest, ScriptEventsPlayAtTheirFramesAndTimes) {
    // 20 ms frames: time 0.1 falls in frame 5.
    input().SetScript(std::make_unique<InputScript>(InputScript::ParseText(R"([
        {"frame": 3, "key": "down", "code": "Space"},
        {"time": 0.1, "key": "up", "code": 32},
        {"frame": 2, "pointer": "down", "x": 100, "y": 200, "button": 2},
        {"frame": 4, "pointer": "up", "button": 2},
        {"frame": 6, "wheel": [0, -1]},
        {"frame": 6, "acceleration": [0, 0, -1]},
        {"frame": 7, "touch": "began", "id": 1, "x": 5, "y": 6}
    ])", "events.json")));
    struct Seen {
        bool spaceDown, spaceUp, middleDown, middleUp;
        float wheel, accelZ;
        int touches;
    };
    std::vector<Seen> frames;
    // Seven ticks reach the last event, at frame 7. Each frame is sampled right after its Tick,
    // because most of these values last a single frame.
    for (int i = 0; i < 7; ++i) {
        engine.Tick();
        const Input& in = input();
        frames.push_back({in.GetKeyDown(KeyCode::Space), in.GetKeyUp(KeyCode::Space), in.GetMouseButtonDown(2),
                          in.GetMouseButtonUp(2), in.mouseScrollDelta().y, in.acceleration().z, in.touchCount()});
    }
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        EXPECT_EQ(frames[f].spaceDown, f + 1 == 3);
        EXPECT_EQ(frames[f].spaceUp, f + 1 == 5);
        EXPECT_EQ(frames[f].middleDown, f + 1 == 2);
        EXPECT_EQ(frames[f].middleUp, f + 1 == 4);
        EXPECT_EQ(frames[f].wheel, f + 1 == 6 ? -1.0f : 0.0f);
        // Acceleration is a state that holds until it is changed, so it stays at -1 from frame 6
        // on, unlike the wheel, which falls back to zero in frame 7.
        EXPECT_EQ(frames[f].accelZ, f + 1 >= 6 ? -1.0f : 0.0f);
        EXPECT_EQ(frames[f].touches, f + 1 == 7 ? 1 : 0);
    }
    EXPECT_EQ(input().mousePosition(), (Vector2{100, 200}));  // "up" without a point stays put
    // Shows that all seven events were used up, the timed one included.
    EXPECT_EQ(input().script()->remaining(), 0u);
}

TEST(InputScriptTest, ErrorsNameTheSourceTheEventAndTheProblem) {
    struct Case {
        const char* text;
        // Only a part of the message has to match. Events are counted from 0, so "event 1" is the
        // second in the list, and the entries of "steps" are counted the same way.
        const char* expected;
    };
    // Several numbers sit just past what a type can hold. 2e308 and 1e400 overflow a double, which
    // is reported as unreadable rather than malformed JSON. 18446744073709551615 is 2^64 - 1 and
    // would turn into -1 as a signed 64-bit value. 4294967296 is 2^32 and would become 0, the left
    // button, if cut to 32 bits before the range check.
    const Case cases[] = {
        {"{}", "s.json: must be a list of events"},
        {"[", "s.json: malformed JSON"},
        {R"([{"frame": 1, "pointer": "down", "x": 2e308, "y": 2}])", "s.json: unreadable JSON"},  // found by fuzzing
        {"[3]", "s.json: event 0: must be an object"},
        {R"([{"key": "down", "code": "A"}])", "event 0: give exactly one of \"frame\" and \"time\""},
        {R"([{"frame": 1, "time": 1, "key": "down", "code": "A"}])", "exactly one of"},
        {R"([{"frame": 0, "key": "down", "code": "A"}])", "\"frame\" must be a whole number, 1 or more"},
        {R"([{"frame": 1.5, "key": "down", "code": "A"}])", "\"frame\" must be a whole number"},
        {R"([{"time": -1, "key": "down", "code": "A"}])", "\"time\" must be 0 or more"},
        {R"([{"frame": 1}])", "needs one of \"pointer\", \"key\""},
        {R"([{"frame": 1, "key": "down", "code": "A", "wheel": [0, 1]}])", "has both \"key\" and \"wheel\""},
        {R"([{"frame": 1, "key": "down", "code": "A"}, {"frame": 2, "key": "down", "code": "Spcae"}])",
         "s.json: event 1: \"code\" \"Spcae\" is not a key code"},
        {R"([{"frame": 1, "key": "down", "code": 9999}])", "\"code\" 9999 is not a key code"},
        {R"([{"frame": 1, "key": "hold", "code": "A"}])", "\"key\" must be \"down\", \"up\" or \"press\", not \"hold\""},
        {"[{\"frame\": 1e400, \"text\": \"a\"}]", "s.json: unreadable JSON"},
        {R"([{"frame": 18446744073709551615, "text": "a"}])", "\"frame\" must be a whole number, 1 or more"},
        {R"([{"frame": 1, "pointer": "down", "x": 1, "y": 2, "button": 4294967296}])", "\"button\" must be 0 (left)"},
        {R"([{"frame": 1, "text": 5}])", "\"text\" must be a text"},
        {R"([{"frame": 1, "compose": "a", "cursor": -1}])", "\"cursor\" must be a whole number"},
        {R"([{"frame": 1, "steps": "fast"}])", "\"steps\" must be a list of seconds"},
        {R"([{"frame": 1, "steps": [0.1, -1]}])", "step 1 must be a number of seconds from 0 to 3600"},
        {R"([{"time": 1, "steps": [0.1]}])", "\"steps\" goes with \"frame\" alone"},
        {R"([{"frame": 1, "key": "down"}])", "\"code\" is missing"},
        {R"([{"frame": 1, "pointer": "down", "x": 1}])", "\"y\" is missing"},
        {R"([{"frame": 1, "pointer": "down", "x": "1", "y": 2}])", "\"x\" must be a number"},
        {R"([{"frame": 1, "pointer": "click", "x": 1, "y": 2}])", "\"pointer\" must be \"down\", \"move\" or \"up\""},
        {R"([{"frame": 1, "pointer": "down", "x": 1, "y": 2, "button": 3}])", "\"button\" must be 0 (left)"},
        {R"([{"frame": 1, "wheel": [0]}])", "\"wheel\" must be a list of 2 numbers"},
        {R"([{"frame": 1, "acceleration": [0, 0, "z"]}])", "\"acceleration\" must be a list of 3 numbers"},
        {R"([{"frame": 1, "touch": "began", "x": 1, "y": 1}])", "\"id\" must be a finger number"},
        {R"([{"frame": 1, "touch": "lift", "id": 0, "x": 1, "y": 1}])", "\"touch\" must be \"began\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            InputScript::ParseText(c.text, "s.json");
            // Reached only when parsing succeeds. The text is checked in the catch block, and the
            // loop goes on, so one run reports every wrong case.
            ADD_FAILURE() << "no error";
        } catch (const InputScriptError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.expected));
        }
    }
}

TEST_F(InputTest, KeyboardEventsKeepTheirOrderAndModifiers) {
    input().SetScript(std::make_unique<InputScript>(InputScript::ParseText(R"([
        {"frame": 1, "text": "b"},
        {"frame": 1, "key": "down", "code": "LeftShift"},
        {"frame": 1, "key": "press", "code": "Tab"},
        {"frame": 1, "key": "up", "code": "LeftShift"},
        {"frame": 1, "text": "cé"},
        {"frame": 2, "compose": "にほ", "cursor": 1},
        {"frame": 3, "key": "down", "code": "Backspace"},
        {"frame": 4, "key": "down", "code": "Backspace"},
        {"frame": 5, "clipboard": "pasted"}
    ])", "typing.json")));
    engine.Tick();
    const auto& k = input().keyboardEvents();
    // Five events play in frame 1 but only four are listed, since the release of LeftShift adds no
    // entry.
    ASSERT_EQ(k.size(), 4u);
    EXPECT_TRUE(k[0].isText);
    EXPECT_EQ(k[0].text, "b");
    EXPECT_EQ(k[1].code, KeyCode::LeftShift);  // a modifier is a key press too
    EXPECT_EQ(k[2].code, KeyCode::Tab);
    // Shift is already up again by the end of this frame. The event therefore has to carry the
    // modifiers from its own place in the sequence, not the state at the frame's end.
    EXPECT_TRUE(k[2].shift());
    EXPECT_FALSE(k[2].repeat);
    EXPECT_EQ(k[3].text, "cé");
    // Joins just the text entries, in order, and skips the keys between them.
    EXPECT_EQ(input().inputString(), "bcé");
    EXPECT_TRUE(input().GetKeyDown(KeyCode::Tab));
    // The script's "press" is a down and an up in the same frame, so both flags are set at once.
    EXPECT_TRUE(input().GetKeyUp(KeyCode::Tab));
    engine.Tick();
    // Text still being composed is kept apart from the keyboard events until it is committed, so
    // the list is empty while the composition is set.
    EXPECT_TRUE(input().keyboardEvents().empty());
    EXPECT_EQ(input().compositionString(), "にほ");
    EXPECT_EQ(input().compositionCursor(), 1);
    engine.Tick();
    ASSERT_EQ(input().keyboardEvents().size(), 1u);
    EXPECT_TRUE(input().GetKeyDown(KeyCode::Backspace));
    // A down of a held key types again (auto-repeat) but is no new press.
    engine.Tick();
    // The script never releases Backspace, so the second down in frame 4 meets a key that is still
    // held.
    ASSERT_EQ(input().keyboardEvents().size(), 1u);
    EXPECT_TRUE(input().keyboardEvents()[0].repeat);
    EXPECT_FALSE(input().GetKeyDown(KeyCode::Backspace));
    engine.Tick();
    EXPECT_EQ(input().GetClipboard(), "pasted");
}

// Whatever comes in is recorded with its frame and each frame's step; the
// recording replayed gives the same input, frame for frame, and the same clock.
TEST(InputRecorderTest, ARecordingReplaysTheSameFramesAndSteps) {
    class Steps final : public Clock {
    public:
        // Gives uneven steps: 0.011, 0.012 and so on up to 0.016, then 0.010 for the seventh and
        // 0.011 for the eighth. With equal steps, a replay that mixed up their order could go
        // unnoticed.
        double NextFrameDelta() override { return 0.01 + 0.001 * static_cast<double>(++n % 7); }
        int n = 0;
    };
    struct Frame {
        double time;
        Vector2 mouse;
        bool down, up, key;
        std::string text;
        float wheel;
        // Compares the times exactly, without tolerance, so the steps must survive the trip
        // through text at full precision.
        bool operator==(const Frame&) const = default;
    };
    // Used for both runs, so they are sampled in the same way. It must be called after Tick and
    // before the next one, because the down and up flags, the text and the wheel last one frame.
    const auto watch = [](Engine& e, std::vector<Frame>& out) {
        Input& in = Input::Of(e);
        out.push_back({e.time().unscaledTime, in.mousePosition(), in.GetMouseButtonDown(0), in.GetMouseButtonUp(0),
                       in.GetKeyDown(KeyCode::Return), in.inputString(), in.mouseScrollDelta().y});
    };
    std::vector<Frame> live, replayed;
    std::string recording;
    {
        Engine e(std::make_unique<Steps>());
        // Created before the first feed and the first Tick, so that the recording covers all eight
        // frames. It is also destroyed before the engine it watches.
        InputRecorder recorder(e);
        Input& in = Input::Of(e);
        // Feeds from inside a frame are the game's own: a replay makes them again.
        e.AddFrameHook(FramePhase::AfterUpdate, [&] {
            // This runs inside the Tick of frame 7, so the text is seen in frame 8. The recorder
            // has to tell such feeds from those made between frames.
            if (e.time().frameCount == 7) in.FeedText("ignored");
        });
        // As a window feeds between frames.
        for (int f = 1; f <= 8; ++f) {
            // Each feed comes before the Tick of the same number, so f is also the frame in which
            // it is seen and recorded.
            if (f == 2) {
                in.FeedMousePosition({10, 20});
                // Of the two moves only the last position counts when the button goes down. The
                // recorded press therefore has to carry x 30 and y 40, which is checked at the
                // end.
                in.FeedMousePosition({30, 40});
                in.FeedMouseButton(0, true);
            }
            if (f == 3) in.FeedMouseButton(0, false);
            if (f == 4) in.FeedText("héllo");
            if (f == 5) {
                in.FeedKey(KeyCode::Return, true);
                in.FeedKey(KeyCode::Return, false);
                in.FeedScroll({0, -1});
            }
            if (f == 6) in.FeedComposition("に");
            e.Tick();
            watch(e, live);
        }
        EXPECT_EQ(recorder.frameCount(), 8u);
        // Must be taken inside this block, as the recorder ends with it. From here on, the text is
        // all that passes from the live run to the replay.
        recording = recorder.ToText();
    }
    auto script = std::make_unique<InputScript>(InputScript::ParseText(recording, "recording.json"));
    // One step for every frame, including those in which nothing was fed, since each of them moves
    // the clock on.
    EXPECT_EQ(script->steps().size(), 8u);
    // The clock is made before the script is moved into the input on the next line, which leaves
    // this pointer null. The fallback step of 1.0 is far from any recorded one, so it is easy to
    // tell which clock is in use.
    Engine e(script->ClockWithSteps(std::make_unique<FixedClock>(1.0)));
    Input::Of(e).SetScript(std::move(script));
    e.AddFrameHook(FramePhase::AfterUpdate, [&] {
        // Repeats the game's own feed at the same point of the same frame. Without it, frame 8 of
        // the replay would lack this text and differ from the live run.
        if (e.time().frameCount == 7) Input::Of(e).FeedText("ignored");
    });
    for (int f = 1; f <= 8; ++f) {
        e.Tick();
        watch(e, replayed);
    }
    // The loop below indexes both lists by the length of live, so a difference in length has to
    // stop the test here.
    ASSERT_EQ(live.size(), replayed.size());
    for (std::size_t f = 0; f < live.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1) + "\n" + recording);
        EXPECT_TRUE(live[f] == replayed[f]);
    }
    EXPECT_THAT(recording, HasSubstr(R"({"frame":2,"pointer":"down","x":30.0,"y":40.0})"));
    EXPECT_THAT(recording, ::testing::Not(HasSubstr("ignored")));
    // Past the recorded steps the clock behind takes over.
    e.Tick();
    // This is the ninth frame, one past the eight recorded steps.
    EXPECT_DOUBLE_EQ(e.time().unscaledDeltaTime, 1.0);
}

TEST(InputScriptTest, LoadReadsAFileAndNamesAMissingOne) {
    testsupport::TempDir tmp{"input-script"};
    const auto file = tmp.path() / "in.json";
    // The temporary stream closes at the end of the statement, so Load finds the file completely
    // written.
    std::ofstream(file) << R"([{"frame": 1, "pointer": "down", "x": 1, "y": 2}])";
    EXPECT_EQ(InputScript::Load(file).events().size(), 1u);
    try {
        InputScript::Load(tmp.path() / "none.json");
        ADD_FAILURE() << "no error";
    } catch (const InputScriptError& e) {
        // The message has to name the file, as ParseText does with the source name it is given, so
        // that a wrong path can be spotted at once.
        EXPECT_THAT(e.what(), HasSubstr("none.json: no such file"));
    }
}

}  // namespace
}  // namespace ardel::engine::testing
