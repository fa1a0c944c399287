// Typing into a sign-in form through `ardel run --input`, recording a run
// with --record-input and replaying it, and the demo's name field typed by
// the demo's own input script, in pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/ardel_process.h"
#include "app/sign_in_form.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ardel::engine::codec::Image;
using ardel_test::RunArdel;

std::optional<Image> ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
}

// Pixels in a box (x, y from the top-left) brighter than `level` in all channels.
int BrightIn(const Image& img, int x0, int y0, int x1, int y1, int level = 200) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto* p = img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
            n += p[0] > level && p[1] > level && p[2] > level;
        }
    }
    return n;
}

// The columns of a box holding a bright vertical run of at least `rows` pixels: a caret.
std::vector<int> CaretColumns(const Image& img, int x0, int y0, int x1, int y1, int rows) {
    std::vector<int> out;
    for (int x = x0; x < x1; ++x) {
        int run = 0, best = 0;
        for (int y = y0; y < y1; ++y) {
            const auto* p = img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
            run = p[0] > 200 && p[1] > 200 && p[2] > 200 ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= rows) out.push_back(x);
    }
    return out;
}

// The tree dump after `frame` (up to the next dump or the end).
std::string DumpAfter(const std::string& output, int frame) {
    const std::string head = "-- scene tree after frame " + std::to_string(frame) + "\n";
    const auto at = output.find(head);
    if (at == std::string::npos) return {};
    const auto end = output.find("-- scene tree after frame", at + head.size());
    std::string dump = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Log lines may fall between (stderr and stdout share the pipe).
    std::string kept;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ardel:", 0) != 0 && line.find("[") != 0) kept += line + "\n";
    }
    return kept;
}

class TextEntryTest : public ::testing::Test {
public:
    TextEntryTest() { ardel_test::WriteSignInForm(dir / "form"); }
    std::string Run(const std::string& args) {
        return "run " + (dir / "form").string() + " --data " + (dir / "data").string() + " --screen 640x360 " + args;
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
    ardel::testsupport::TempDir tmp{"text-entry"};
    fs::path dir = tmp.path();
};

// 640 x 360: the name field spans x 170..470, y 220..260 from the bottom
// (rows 100..140 from the top), the password field 60 below.
TEST_F(TextEntryTest, ClickTypeBackspaceReturnThenMoreText) {
    Write("in.json", R"([
      {"frame": 2, "pointer": "down", "x": 320, "y": 240}, {"frame": 3, "pointer": "up"},
      {"frame": 4, "text": "adaé"},
      {"frame": 5, "key": "press", "code": "Backspace"},
      {"frame": 6, "text": "x"},
      {"frame": 7, "key": "press", "code": "Return"},
      {"frame": 8, "text": "more"},
      {"frame": 9, "key": "press", "code": "Tab"},
      {"frame": 10, "text": "s3cr3t"}
    ])");
    auto r = RunArdel(Run("--frames 11 --quiet --input " + Path("in.json") + " --dump-tree 8 --dump-tree 11 --snapshot 1:" +
                          Path("before.png") + " --snapshot 8:" + Path("typed.png")));
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string at8 = DumpAfter(r.output, 8);
    EXPECT_THAT(at8, HasSubstr("Name rect (170,220)-(470,260) : Image InputField{text=\"adax\""));
    EXPECT_THAT(at8, HasSubstr("Text{text=\"adax\"}"));
    // Tab took the selection to the password field, which shows asterisks only.
    const std::string at11 = DumpAfter(r.output, 11);
    EXPECT_THAT(at11, HasSubstr("InputField{text=\"******\""));
    EXPECT_THAT(at11, HasSubstr("Text{text=\"******\"}"));
    EXPECT_THAT(r.output, ::testing::Not(HasSubstr("s3cr3t")));

    auto before = ReadPng(Path("before.png")), typed = ReadPng(Path("typed.png"));
    ASSERT_TRUE(before && typed);
    // The field's box (rows from the top): before, only the dim placeholder; after, white text.
    EXPECT_EQ(BrightIn(*before, 170, 100, 470, 140), 0);
    EXPECT_GT(BrightIn(*typed, 170, 100, 470, 140), 60);
    // The edit ended with Return: no caret stands in the field.
    EXPECT_TRUE(CaretColumns(*typed, 170, 100, 470, 140, 20).empty());
}

// Record a run fed by a script, replay the recording: the same trees at the
// same frames, under a clock of uneven steps the recording keeps.
TEST_F(TextEntryTest, ARecordingReplaysToTheSameTree) {
    Write("in.json", R"([
      {"frame": 2, "pointer": "down", "x": 320, "y": 240}, {"frame": 3, "pointer": "up"},
      {"frame": 4, "text": "ada"},
      {"frame": 5, "key": "down", "code": "LeftShift"}, {"frame": 5, "key": "press", "code": "LeftArrow"},
      {"frame": 6, "key": "up", "code": "LeftShift"},
      {"frame": 7, "text": "é lovelace"},
      {"frame": 8, "key": "press", "code": "Tab"},
      {"frame": 9, "text": "pw"},
      {"frame": 10, "wheel": [0, -1]}
    ])");
    auto live = RunArdel(Run("--frames 12 --fixed-frame-time 0.013 --input " + Path("in.json") + " --record-input " +
                             Path("rec.json") + " --dump-tree 7 --dump-tree 12"));
    ASSERT_EQ(live.code, 0) << live.output;
    EXPECT_THAT(live.output, HasSubstr("input of 12 frames"));
    EXPECT_THAT(live.output, HasSubstr("recorded to " + Path("rec.json")));
    std::ifstream in(Path("rec.json"));
    std::stringstream rec;
    rec << in.rdbuf();
    EXPECT_THAT(rec.str(), HasSubstr(R"("steps":[0.013,0.013)"));
    EXPECT_THAT(rec.str(), HasSubstr(R"({"frame":7,"text":"é lovelace"})"));

    auto replay = RunArdel(Run("--frames 12 --input " + Path("rec.json") + " --dump-tree 7 --dump-tree 12"));
    ASSERT_EQ(replay.code, 0) << replay.output;
    EXPECT_THAT(DumpAfter(live.output, 12), HasSubstr("text=\"adé lovelace\""));
    EXPECT_EQ(DumpAfter(live.output, 7), DumpAfter(replay.output, 7));
    EXPECT_EQ(DumpAfter(live.output, 12), DumpAfter(replay.output, 12));
    // The replay took the recorded steps (0.013 s), not its own 1/60 s.
    EXPECT_THAT(replay.output, HasSubstr("game time 0.156"));

    auto bad = RunArdel(Run("--frames 1 --record-input " + Path("no/such/dir/rec.json")));
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_THAT(bad.output, HasSubstr("ardel: --record-input: cannot write"));
}

// An input method's unfinished text shows in the field, underlined, and is
// not yet the field's text.
TEST_F(TextEntryTest, ACompositionShowsUnderlined) {
    Write("in.json", R"([
      {"frame": 2, "pointer": "down", "x": 320, "y": 240}, {"frame": 3, "pointer": "up"},
      {"frame": 4, "text": "hello "},
      {"frame": 5, "compose": "wor"}
    ])");
    auto r = RunArdel(Run("--frames 6 --quiet --input " + Path("in.json") + " --dump-tree 6 --snapshot 4:" +
                          Path("plain.png") + " --snapshot 6:" + Path("composing.png")));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("InputField{text=\"hello \""));
    EXPECT_THAT(r.output, HasSubstr("Text{text=\"hello wor\"}"));
    auto plain = ReadPng(Path("plain.png")), composing = ReadPng(Path("composing.png"));
    ASSERT_TRUE(plain && composing);
    // The longest bright run along one row of the field: the underline is
    // as long as the composed word; no glyph row of the plain text is.
    const auto longestRow = [](const Image& img) {
        int best = 0;
        for (int y = 100; y < 140; ++y) {
            int run = 0;
            for (int x = 170; x < 470; ++x) {
                const auto* p = img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
                run = p[0] > 200 && p[1] > 200 && p[2] > 200 ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };
    EXPECT_LT(longestRow(*plain), 12);
    EXPECT_GT(longestRow(*composing), 25);
}

// The pointer selects: a double-click on the second word highlights it
// alone; a drag from the field's left edge highlights from there.
TEST_F(TextEntryTest, DoubleClickAndDragSelectWithThePointer) {
    Write("in.json", R"([
      {"frame": 2, "pointer": "down", "x": 320, "y": 240}, {"frame": 3, "pointer": "up"},
      {"frame": 4, "text": "ada lovelace"},
      {"frame": 6, "pointer": "down", "x": 250, "y": 240}, {"frame": 7, "pointer": "up"},
      {"frame": 8, "pointer": "down", "x": 250, "y": 240}, {"frame": 9, "pointer": "up"},
      {"frame": 30, "pointer": "down", "x": 172, "y": 240},
      {"frame": 31, "pointer": "move", "x": 200, "y": 240},
      {"frame": 32, "pointer": "move", "x": 222, "y": 240},
      {"frame": 33, "pointer": "up"}
    ])");
    auto r = RunArdel(Run("--frames 34 --quiet --input " + Path("in.json") + " --snapshot 4:" + Path("typed.png") +
                          " --snapshot 10:" + Path("word.png") + " --snapshot 34:" + Path("dragged.png")));
    ASSERT_EQ(r.code, 0) << r.output;
    auto typed = ReadPng(Path("typed.png")), word = ReadPng(Path("word.png")), dragged = ReadPng(Path("dragged.png"));
    ASSERT_TRUE(typed && word && dragged);
    // The highlight's columns in the name field's box: pale blue behind the text.
    const auto highlighted = [](const Image& img) {
        std::vector<int> cols;
        for (int x = 170; x < 470; ++x) {
            int n = 0;
            for (int y = 100; y < 140; ++y) {
                const auto* p = img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
                n += p[2] > 200 && p[0] > 100 && p[0] < 200 && p[2] > p[0] + 40;
            }
            if (n >= 10) cols.push_back(x);
        }
        return cols;
    };
    EXPECT_TRUE(highlighted(*typed).empty());
    const auto w = highlighted(*word);
    ASSERT_FALSE(w.empty());
    // "lovelace" alone: the highlight starts right of "ada " and ends where the text ends.
    EXPECT_GT(w.front(), 200);
    EXPECT_LT(w.back(), 320);
    EXPECT_GT(w.back() - w.front(), 40);
    const auto d = highlighted(*dragged);
    ASSERT_FALSE(d.empty());
    // From the field's left edge (the text's start) to where the pointer let go.
    EXPECT_LT(d.front(), 185);
    EXPECT_GT(d.back(), 205);
    EXPECT_LT(d.back(), 235);
}

TEST_F(TextEntryTest, DemoNameFieldShowsTheTypedNameAndTheCaret) {
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    auto r = RunArdel("run " + demo + " --frames 97 --quiet --data " + Path("demo-data") + " --input " + demo +
                      "/input/click.json --dump-tree 97 --snapshot 90:" + Path("shown.png") + " --snapshot 97:" +
                      Path("typed.png"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("UICanHideInputField{text=\"Ada Lovelace\""));
    auto shown = ReadPng(Path("shown.png")), typed = ReadPng(Path("typed.png"));
    ASSERT_TRUE(shown && typed);
    // The field: x 990..1230, rows 604..644 from the top. At frame 90 it shows
    // "ardel" and no caret; typed, the name runs further right and the caret
    // stands one column just after its last letter.
    const auto inkRight = [](const Image& img) {
        int right = -1;
        for (int x = 990; x < 1230; ++x) {
            if (BrightIn(img, x, 604, x + 1, 644) > 0) right = x;
        }
        return right;
    };
    EXPECT_TRUE(CaretColumns(*shown, 990, 604, 1230, 644, 20).empty());
    const auto caret = CaretColumns(*typed, 990, 604, 1230, 644, 20);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_EQ(caret[0], inkRight(*typed));
    EXPECT_GT(BrightIn(*typed, 990, 604, caret[0], 644), BrightIn(*shown, 990, 604, 1230, 644) * 2);
    EXPECT_GT(caret[0], inkRight(*shown) + 60);
}

}  // namespace
