// The SVGA reader on the fixtures the test build makes (tests/media/
// make_svga_fixtures.py): headers and trailers right or wrong, proto3 rules
// on absent fields, oneof and duplicate map keys, unknown fields, damaged
// files and the inflated size cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/util/message_differencer.h>

#include <fstream>
#include <sstream>
#include <zlib.h>

#include "engine/assets/image_codec.h"
#include "media/svga/svga_reader.h"

namespace {

using ardel::SvgaError;
using ardel::SvgaReader;
using ::testing::HasSubstr;

// The build writes the fixtures under its binary directory and passes that path in as a macro.
std::string FixturePath(const std::string& name) { return std::string(ARDEL_BINARY_DIR) + "/tests/media/fixtures/" + name; }

// Binary mode keeps the platform from translating line ends inside the compressed data. A file
// that does not open fails the test but still returns, with an empty string.
std::string Bytes(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Restores the process-wide cap whatever a test set.
struct CapGuard {
    // Read when the guard is created, so create it before the first change to the cap. The
    // destructor also runs when an assertion leaves the test early.
    std::size_t saved = SvgaReader::MaxInflatedBytes();
    ~CapGuard() { SvgaReader::SetMaxInflatedBytes(saved); }
};

class SvgaWrapping : public ::testing::TestWithParam<const char*> {};

// The header bytes are skipped, the trailer is never read, and what follows
// the final block does not matter: every wrapping gives the same movie.
TEST_P(SvgaWrapping, LoadsTheSameMovie) {
    auto movie = SvgaReader::ReadFile(FixturePath(GetParam()));
    auto reference = SvgaReader::ReadFile(FixturePath("movie.svga"));
    // The map's serialized order is the runtime's, so compare as records.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*movie, *reference));
    // Equality alone would also hold for two empty movies, so a count and the version are checked
    // against known values.
    EXPECT_EQ(movie->sprites_size(), 3);
    EXPECT_EQ(movie->version(), "2.0");
}
INSTANTIATE_TEST_SUITE_P(Files, SvgaWrapping,
                         ::testing::Values("movie_bad_header.svga", "movie_no_trailer.svga", "movie_bad_trailer.svga",
                                           "movie_tail.svga"));

TEST(SvgaReader, ReadsEveryFieldOfAMovie) {
    auto movie = SvgaReader::ReadFile(FixturePath("movie.svga"));
    ASSERT_TRUE(movie->has_params());
    EXPECT_EQ(movie->params().viewboxwidth(), 300);
    EXPECT_EQ(movie->params().viewboxheight(), 400);
    EXPECT_EQ(movie->params().fps(), 20);
    EXPECT_EQ(movie->params().frames(), 3);

    ASSERT_EQ(movie->images_size(), 2);
    // Decoding the map value shows that the image file came through the inflate and parse steps
    // whole.
    auto star = ardel::engine::codec::DecodeImage(movie->images().at("star"), 4096);
    ASSERT_TRUE(star);
    EXPECT_EQ(star->width, 4);
    EXPECT_EQ(star->height, 3);

    // Sprites keep wire order (the drawing order), one naming no image.
    ASSERT_EQ(movie->sprites_size(), 3);
    EXPECT_EQ(movie->sprites(0).imagekey(), "star");
    EXPECT_EQ(movie->sprites(1).imagekey(), "moon");
    EXPECT_EQ(movie->sprites(2).imagekey(), "missing");
    // The reader does not match sprites with images, so a missing key passes here; building the
    // layers in the player is where it fails.
    EXPECT_FALSE(movie->images().contains("missing"));

    const auto& frames = movie->sprites(0).frames();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_FLOAT_EQ(frames[0].alpha(), 1);
    EXPECT_FLOAT_EQ(frames[0].transform().tx(), 10);
    EXPECT_FLOAT_EQ(frames[0].transform().ty(), 20);
    EXPECT_FLOAT_EQ(frames[1].alpha(), 0.5f);
    EXPECT_FLOAT_EQ(frames[1].transform().a(), 2);
    EXPECT_FLOAT_EQ(frames[1].transform().b(), 0);  // absent scalar reads 0
    EXPECT_FLOAT_EQ(frames[1].layout().width(), 4);
    EXPECT_EQ(frames[1].clippath(), "M0 0 L4 0 L4 3 Z");
    // A frame without transform has none set; without alpha, alpha is 0.
    EXPECT_FALSE(frames[2].has_transform());
    // has_ tells an absent record from one full of zeros. A plain number such as alpha has no such
    // flag and just reads 0.
    EXPECT_FALSE(frames[2].has_layout());
    EXPECT_EQ(frames[2].alpha(), 0);

    ASSERT_EQ(movie->audios_size(), 1);
    const auto& bell = movie->audios(0);
    EXPECT_EQ(bell.audiokey(), "bell");
    EXPECT_EQ(bell.startframe(), 1);
    EXPECT_EQ(bell.endframe(), 2);
    EXPECT_EQ(bell.starttime(), 50);
    EXPECT_EQ(bell.totaltime(), 1000);
}

TEST(SvgaReader, SixtyFramesASecond) {
    auto movie = SvgaReader::ReadFile(FixturePath("fast.svga"));
    EXPECT_EQ(movie->params().fps(), 60);
    EXPECT_EQ(movie->params().frames(), 60);
    // The params promise 60 frames but the sprite carries one. The reader accepts the mismatch;
    // the player reports it when a frame is not there.
    EXPECT_EQ(movie->sprites(0).frames_size(), 1);
}

TEST(SvgaReader, ShapesKeepTheirArgsAndTheLastOneofMember) {
    auto movie = SvgaReader::ReadFile(FixturePath("shapes.svga"));
    ASSERT_EQ(movie->sprites_size(), 2);
    const auto& shapes = movie->sprites(0).frames(0).shapes();
    ASSERT_EQ(shapes.size(), 2);
    // args_case names the oneof member that is set. Check it before a getter, because a getter for
    // another member returns a default record instead of failing.
    EXPECT_EQ(shapes[0].args_case(), Svga::ShapeEntity::kShape);
    EXPECT_EQ(shapes[0].shape().d(), "M0 0 L10 10");
    EXPECT_EQ(shapes[1].type(), Svga::ShapeEntity::RECT);
    ASSERT_EQ(shapes[1].args_case(), Svga::ShapeEntity::kRect);
    EXPECT_FLOAT_EQ(shapes[1].rect().cornerradius(), 0.5f);
    EXPECT_FLOAT_EQ(shapes[1].styles().fill().g(), 0.5f);
    EXPECT_EQ(shapes[1].styles().linecap(), Svga::ShapeEntity::ShapeStyle::LineCap_ROUND);
    EXPECT_EQ(shapes[1].styles().linejoin(), Svga::ShapeEntity::ShapeStyle::LineJoin_BEVEL);
    EXPECT_FLOAT_EQ(shapes[1].transform().tx(), 2);

    // rect then ellipse on the wire: only the ellipse is kept.
    const auto& both = movie->sprites(1).frames(0).shapes(0);
    EXPECT_EQ(both.args_case(), Svga::ShapeEntity::kEllipse);
    EXPECT_FALSE(both.has_rect());
    EXPECT_FLOAT_EQ(both.ellipse().radiusx(), 7);
    EXPECT_FLOAT_EQ(both.ellipse().radiusy(), 8);
    EXPECT_EQ(both.type(), Svga::ShapeEntity::ELLIPSE);
}

TEST(SvgaReader, LastMapValueWinsAndUnknownFieldsAreWrittenBack) {
    auto movie = SvgaReader::ReadFile(FixturePath("extra_fields.svga"));
    // "star" is on the wire twice, but a map holds a key once, so the count stays at two.
    ASSERT_EQ(movie->images_size(), 2);
    auto star = ardel::engine::codec::DecodeImage(movie->images().at("star"), 4096);
    ASSERT_TRUE(star);
    // The width of the later "star" entry, which shows which of the two was kept.
    EXPECT_EQ(star->width, 8);

    const auto& unknown = movie->GetReflection()->GetUnknownFields(*movie);
    ASSERT_EQ(unknown.field_count(), 1);
    // The tag is the field number times 8 plus wire type 2: 99 * 8 + 2 = 794. As a varint that is
    // 26 with the continuation bit set, 0x9a, and then 6, because 6 * 128 + 26 = 794.
    EXPECT_EQ(unknown.field(0).number(), 99);
    EXPECT_EQ(unknown.field(0).length_delimited(), "kept");
    // Field 99 as a length-delimited field: tag 0x9a 0x06, length 4.
    EXPECT_THAT(movie->SerializeAsString(), HasSubstr(std::string("\x9a\x06\x04kept", 7)));
}

TEST(SvgaReader, EmptyContentIsADefaultMovie) {
    auto movie = SvgaReader::ReadFile(FixturePath("empty.svga"));
    // No bytes at all is a valid proto3 message. The getter for absent params returns a default
    // record, so reading frames from it is allowed and gives 0; only has_params shows the
    // difference.
    EXPECT_FALSE(movie->has_params());
    EXPECT_EQ(movie->params().frames(), 0);
    EXPECT_EQ(movie->version(), "");
    EXPECT_EQ(movie->images_size(), 0);
    EXPECT_EQ(movie->sprites_size(), 0);
}

// The message is a part of the expected error text, enough to tell which step rejected the file.
struct Damaged {
    const char* file;
    const char* message;
};

class SvgaDamaged : public ::testing::TestWithParam<Damaged> {};

TEST_P(SvgaDamaged, FailsWithAnError) {
    try {
        // FAIL records a failure and returns without throwing, so the catch below sees the
        // reader's own errors only. An exception of another type leaves the test and fails it.
        SvgaReader::ReadFile(FixturePath(GetParam().file));
        FAIL() << "read " << GetParam().file;
    } catch (const SvgaError& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}
// The cases follow the reader's steps: opening the file, the length check, inflating and parsing.
// The last to fail, "not_movie.svga", inflates well and is rejected by the parser.
INSTANTIATE_TEST_SUITE_P(
    Files, SvgaDamaged,
    ::testing::Values(Damaged{"short.svga", "too short"}, Damaged{"header_only.svga", "invalid DEFLATE"},
                      Damaged{"not_deflate.svga", "invalid DEFLATE"}, Damaged{"truncated.svga", "invalid DEFLATE"},
                      Damaged{"not_movie.svga", "not a valid MovieEntity"},
                      Damaged{"no_such_file.svga", "cannot open"}));

TEST(SvgaReader, InflatedSizeIsCapped) {
    // The cap is shared by the whole process, so without the guard the later tests would run with
    // this test's small limit.
    CapGuard guard;
    EXPECT_EQ(SvgaReader::MaxInflatedBytes(), 256u * 1024 * 1024);
    const std::string zeros = Bytes("zeros_1mib.svga");  // 1 KiB that inflates to 1 MiB

    // Growing from a small first guess up to exactly the cap succeeds.
    SvgaReader::SetMaxInflatedBytes(1 << 20);
    EXPECT_EQ(SvgaReader::Inflate(zeros), std::string(1 << 20, '\0'));

    // One byte less than the content's 1048576, so the same input now has to fail; the error names
    // the cap that was in force.
    SvgaReader::SetMaxInflatedBytes((1 << 20) - 1);
    try {
        SvgaReader::Inflate(zeros);
        FAIL() << "inflated past the cap";
    } catch (const SvgaError& e) {
        EXPECT_THAT(e.what(), HasSubstr("more than 1048575 bytes"));
    }
    EXPECT_THROW(SvgaReader::SetMaxInflatedBytes(0), std::invalid_argument);
    // Zero and 2^31 both lie outside the accepted range. The size_t operand matters, as an int
    // cannot hold 2^31.
    EXPECT_THROW(SvgaReader::SetMaxInflatedBytes(std::size_t{1} << 31), std::invalid_argument);
}

TEST(SvgaReader, ReusedBufferGivesTheSameContent) {
    const std::string file = Bytes("movie.svga");
    // The comparison below covers length as well as content, so InflateInto must cut the string
    // down to what it wrote.
    std::string buffer(1 << 16, 'x');  // larger than the movie, full of garbage
    SvgaReader::InflateInto(file, buffer);
    EXPECT_EQ(buffer, SvgaReader::Inflate(file));
    // A second use with another movie: bytes left over from the first would reach the parser.
    SvgaReader::InflateInto(Bytes("fast.svga"), buffer);
    EXPECT_EQ(SvgaReader::Parse(buffer)->params().fps(), 60);
}

// Every corruption of a real movie is either a movie or an SvgaError.
TEST(SvgaReader, CorruptedBytesNeverEscapeAsAnotherFailure) {
    const std::string file = Bytes("movie.svga");
    // A fixed seed gives the same 2000 damaged files on each run, so a failing round can be
    // repeated.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = file;
        for (int flips = 0; flips < 1 + round % 4; ++flips) {
            // Unsigned arithmetic wraps, which this kind of generator relies on. Its lowest bits
            // repeat after a few steps, so the uses below shift them away.
            seed = seed * 1103515245u + 12345u;
            // Flips one bit: the byte comes from the upper bits of the seed, the bit number, 0 to
            // 7, from bits 4 to 6. A round does this one to four times.
            bytes[(seed >> 8) % bytes.size()] ^= static_cast<char>(1u << ((seed >> 4) % 8));
        }
        // Every seventh round also cuts the file short, to between 0 bytes and one less than its
        // full length.
        if (round % 7 == 0) bytes.resize((seed >> 3) % bytes.size());
        try {
            // The result is dropped, since damaged input may still parse. The test is that nothing
            // but SvgaError comes out and that the process survives.
            SvgaReader::Read(bytes);
        } catch (const SvgaError&) {
        }
    }
}

TEST(SvgaReflection, DescribesTheSchemaInFileOrder) {
    const auto* file = ardel::SvgaReflection::Descriptor();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->package(), "com.opensource.svga");
    EXPECT_EQ(file->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO3);
    // The position in this list is the message's index in the schema, which the checks for 7,
    // MovieEntity, and 3, Layout, rely on.
    const std::vector<std::string> order = {"MovieParams", "SpriteEntity", "AudioEntity", "Layout",
                                            "Transform",   "ShapeEntity",  "FrameEntity", "MovieEntity"};
    // Stops the test on a different count, as the loop would otherwise index past the end of the
    // list.
    ASSERT_EQ(file->message_type_count(), static_cast<int>(order.size()));
    for (int i = 0; i < file->message_type_count(); ++i) EXPECT_EQ(file->message_type(i)->name(), order[i]);
    // Compares addresses: the generated class and the reflection entry share one descriptor, not
    // two equal ones.
    EXPECT_EQ(Svga::MovieEntity::descriptor(), file->message_type(7));
    const auto* args = Svga::ShapeEntity::descriptor()->FindOneofByName("args");
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->field_count(), 3);
    EXPECT_EQ(Svga::ShapeEntity::descriptor()->FindFieldByName("styles")->number(), 10);

    google::protobuf::FileDescriptorSet set;
    // The bytes are a serialized FileDescriptorSet, so a program without the generated classes can
    // rebuild the schema from them.
    ASSERT_TRUE(set.ParseFromString(ardel::SvgaReflection::DescriptorSetBytes()));
    ASSERT_EQ(set.file_size(), 1);
    EXPECT_EQ(set.file(0).name(), "svga.proto");
    EXPECT_EQ(set.file(0).message_type(3).name(), "Layout");
}

}  // namespace
