// Movies kept as text: `ardel svga encode` and the movies/ step of
// `ardel build`, checked by reading what they wrote back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "media/svga/svga_reader.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ardel_test::RunArdel;
using ::testing::HasSubstr;

// Runs the tool as a separate process on a small game folder and decodes the movies it writes. The
// fixture lays out a text movie with a folder of the same stem beside it, whose image files supply
// what the text leaves out. ExpectSpark holds the expected movie once, so a direct encode and a
// build are held to the same result. Each test starts from a fresh fixture, which lets the tests
// overwrite or delete the sources freely.
constexpr const char* kMovie = R"(version: "2.0"
params { viewBoxWidth: 64 viewBoxHeight: 32 fps: 25 frames: 2 }
images { key: "given" value: "not an image" }
sprites { imageKey: "dot" frames { alpha: 1 transform { a: 1 d: 1 } } frames { alpha: 0.5 } }
)";

class SvgaEncodeTest : public ::testing::Test {
public:
    SvgaEncodeTest() {
        // Opening an ofstream creates no folders, so the whole path has to exist before the files
        // below are written; a failed open would pass silently here.
        fs::create_directories(dir / "game/movies/fx/spark");
        std::ofstream(dir / "game/movies/fx/spark.svga.txtpb") << kMovie;
        // Six opaque red RGBA pixels, 3 wide and 2 high: 6 * 4 = 24 bytes.
        const std::uint8_t red[4 * 6] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                         255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        std::ofstream(dir / "game/movies/fx/spark/dot.png", std::ios::binary) << ardel::engine::codec::EncodePNG(3, 2, red);
        // The text's own image wins over a file of the same key.
        std::ofstream(dir / "game/movies/fx/spark/given.png", std::ios::binary) << ardel::engine::codec::EncodePNG(3, 2, red);
        std::ofstream(dir / "game/movies/fx/spark/notes.txt") << "not an image file";
    }
    // Must stay declared before dir, which is initialised from its path; members are built in
    // declaration order.
    ardel::testsupport::TempDir tmp{"svga-encode"};
    fs::path dir = tmp.path();
};

// A failed ASSERT here leaves only this function: the calling test is marked failed but carries on
// with its next line.
void ExpectSpark(const fs::path& file) {
    auto movie = ardel::SvgaReader::ReadFile(file.string());
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->params().viewboxwidth(), 64);
    EXPECT_EQ(movie->params().frames(), 2);
    ASSERT_EQ(movie->images().size(), 2u) << "dot from the folder, given from the text, notes.txt skipped";
    // The folder holds a real PNG under this key, so finding the plain text unchanged shows that
    // the file did not replace it.
    EXPECT_EQ(movie->images().at("given"), "not an image");
    auto dot = ardel::engine::codec::DecodeImage(movie->images().at("dot"), 64);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->width, 3);
    ASSERT_EQ(movie->sprites_size(), 1);
    // 0.5 has an exact float value, so comparing for equality is sound.
    EXPECT_EQ(movie->sprites(0).frames(1).alpha(), 0.5f);
}

TEST_F(SvgaEncodeTest, EncodeWritesWhatTheReaderReads) {
    const fs::path out = dir / "spark.svga";
    // No --images is given: dot.png has to be found through the folder named like the text without
    // its .svga.txtpb ending.
    auto r = RunArdel("svga encode " + (dir / "game/movies/fx/spark.svga.txtpb").string() + " " + out.string());
    ASSERT_EQ(r.code, 0) << r.output;
    ExpectSpark(out);

    auto info = RunArdel("svga info " + out.string());
    EXPECT_THAT(info.output, HasSubstr("dot: png 3x2"));
}

TEST_F(SvgaEncodeTest, BadTextIsOneLineWithItsPlace) {
    std::ofstream(dir / "bad.txtpb") << "version: \"2.0\"\nparams { fps: \"fast\" }\n";
    // Movies the player would refuse: a sprite naming an image the movie lacks, texts that are not UTF-8.
    std::ofstream(dir / "lost.txtpb") << "version: \"2.0\"\nsprites { imageKey: \"ghost\" }\n";
    // Byte 0xE9 followed by a newline is not a UTF-8 sequence. It sits in a comment of the text,
    // so the file's own bytes are what gets refused.
    std::ofstream(dir / "latin1.txtpb", std::ios::binary) << "# caf\xe9\nversion: \"2.0\"\n";
    // The file itself is plain ASCII, a backslash and 377; the byte 0xFF appears only once the
    // escape is parsed, so this reaches the check on the field and not the one on the file.
    std::ofstream(dir / "escaped.txtpb") << "version: \"2.\\377\"\n";
    // The --images case uses the broken text as well, so it also shows that the absent folder gets
    // reported even then.
    struct Case {
        std::string args, message;
    } cases[] = {
        {"svga encode " + (dir / "bad.txtpb").string() + " " + (dir / "o.svga").string(), "bad.txtpb:2:"},
        {"svga encode " + (dir / "none.txtpb").string() + " " + (dir / "o.svga").string(), "cannot read"},
        {"svga encode " + (dir / "bad.txtpb").string() + " " + (dir / "o.svga").string() + " --images " +
             (dir / "nowhere").string(),
         "--images"},
        {"svga encode " + (dir / "lost.txtpb").string() + " " + (dir / "o.svga").string(),
         "lost.txtpb: sprite 0 names image 'ghost', which is neither in the text nor a file ghost.png"},
        {"svga encode " + (dir / "latin1.txtpb").string() + " " + (dir / "o.svga").string(),
         "latin1.txtpb: not UTF-8 text (line 1)"},
        {"svga encode " + (dir / "escaped.txtpb").string() + " " + (dir / "o.svga").string(),
         "escaped.txtpb: a text field of the movie is not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = RunArdel(c.args);
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.message));
        // The cases share this output path, so a file left by one would fail the later ones too.
        EXPECT_FALSE(fs::exists(dir / "o.svga"));
    }
}

// The steps build on each other: written, unchanged, broken, removed. Each expected count depends
// on the output the step before left behind.
TEST_F(SvgaEncodeTest, BuildCompilesMoviesAndKeepsTheirOutputsInStep) {
    const std::string game = (dir / "game").string();
    const fs::path out = dir / "game/Resources/Movies/fx/spark.svga";
    auto first = RunArdel("build " + game);
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_THAT(first.output, HasSubstr("movies: 1 written, 0 unchanged, 0 removed"));
    ExpectSpark(out);

    auto again = RunArdel("build " + game);
    EXPECT_THAT(again.output, HasSubstr("movies: 0 written, 1 unchanged, 0 removed"));

    // A broken movie stops the build with its place and writes nothing for it.
    std::ofstream(dir / "game/movies/fx/spark.svga.txtpb") << "params { frames: }\n";
    auto broken = RunArdel("build " + game);
    EXPECT_EQ(broken.code, 2) << broken.output;
    EXPECT_THAT(broken.output, HasSubstr("spark.svga.txtpb:1:"));
    // The output of the first build is still there and readable after the failed one.
    ExpectSpark(out);

    // A movie whose text is gone goes from the output too.
    fs::remove(dir / "game/movies/fx/spark.svga.txtpb");
    // The folder with dot.png is still in place, so it is the text alone that decides whether a
    // movie is kept.
    auto removed = RunArdel("build " + game);
    ASSERT_EQ(removed.code, 0) << removed.output;
    EXPECT_THAT(removed.output, HasSubstr("movies: 0 written, 0 unchanged, 1 removed"));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "game/Resources/Movies/fx")) << "emptied folders go";
}

}  // namespace
