// The SVGA player on a scene stepped by a fixed clock: the layers a load
// builds, the frame task's timing, loop counts, the callback, Pause, the
// failure cases, and the matrix and colour each layer gets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_node.h"
#include "media/svga/svga_player.h"
#include "media/svga/svga_reader.h"
#include "tests/media/svga_movie.h"

namespace ardel::svga {
namespace {

using namespace engine;
using namespace svgatest;

// The layer matrix as the drawing step writes it, multiplied out in full.
Matrix4x4 Expected(float a, float b, float c, float d, float tx, float ty, Vector3 p, float scale = 1) {
    // A shift by (u, v) in the last column. The zero at (2, 2) flattens z, so the full product has
    // no z scale either.
    auto T = [](float u, float v) {
        Matrix4x4 m = Matrix4x4::identity();
        m.at(0, 3) = u;
        m.at(1, 3) = v;
        m.at(2, 2) = 0;
        return m;
    };
    // b sits in row 0 and c in row 1, so x' = a*x + b*y + tx and y' = c*x + d*y + ty. Swapping the
    // two would go unnoticed with an identity transform.
    Matrix4x4 A = Matrix4x4::identity();
    A.at(0, 0) = a, A.at(0, 1) = b, A.at(0, 3) = tx;
    A.at(1, 0) = c, A.at(1, 1) = d, A.at(1, 3) = ty;
    A.at(2, 2) = 0;
    Matrix4x4 S = Matrix4x4::identity(), Sinv = Matrix4x4::identity();
    S.at(0, 0) = S.at(1, 1) = scale;
    Sinv.at(0, 0) = Sinv.at(1, 1) = 1 / scale;
    // Read from right to left: move the layer's position p to the origin, undo the scale, apply
    // the movie's transform, flip the vertical shift, scale again and move back. The flip is
    // needed because y points up in the scene: with ty = -200 the transform gives -200, and adding
    // -2 * ty = 400 leaves +200.
    return T(p.x, p.y) * S * T(0, -2 * ty) * A * Sinv * T(-p.x, -p.y);
}

// Both sides are the same type, so comparing the stored entries one by one works whatever their
// order. The tolerance leaves room for float rounding in products with large positions.
void ExpectNear(const Matrix4x4& got, const Matrix4x4& want) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[static_cast<std::size_t>(i)], want.m[static_cast<std::size_t>(i)], 1e-3) << "entry " << i;
}

class SvgaPlayerTest : public ::testing::Test {
public:
    // The clock steps by exactly the player's frame wait, so a Tick stands for one wait and the
    // tests can count frames in ticks. The player hangs under a canvas and has a RectNode, which a
    // load resizes to the movie's view box.
    SvgaPlayerTest() : engine(std::make_unique<FixedClock>(SvgaPlayer::kFrameWait)) {
        engine.SetScreenSize(200, 200);
        SceneObject* canvas = engine.CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* obj = engine.CreateObject("player", canvas);
        obj->AddComponent<RectNode>();
        player = obj->AddComponent<SvgaPlayer>();
        engine.Tick();
    }

    // A movie of `frames` frames whose layers "a" and "b" count frames in their alpha.
    static std::string Counting(int frames, int layers = 2) {
        // The two images differ in both width and height, so a layer that got the wrong one, or
        // swapped sides, shows in its size.
        auto movie = Movie(120, 80, frames);
        (*movie.mutable_images())["a"] = SolidPng(4, 3, 255, 0, 0);
        (*movie.mutable_images())["b"] = SolidPng(2, 5, 0, 255, 0);
        // Keys alternate from "a": three layers are a, b, a, which gives two layers on one image.
        for (int i = 0; i < layers; ++i) AddCountingSprite(movie, i % 2 ? "b" : "a", frames);
        return Pack(movie);
    }

    // A load replaces the layers, so call this again after one instead of keeping the reference. A
    // missing layer throws.
    ShaderPropertyController& Layer(std::size_t i) { return *player->_subSpritesList.at(i).get(); }
    // The frame last drawn on layer 0 (from its alpha), -1 before any.
    int Shown() { return static_cast<int>(std::lround(Layer(0)._alpha * 100)) - 1; }

    Engine engine;
    SvgaPlayer* player = nullptr;
};

TEST_F(SvgaPlayerTest, LoadBuildsOneLayerPerSpriteWithItsOwnMaterialCopy) {
    // Set on the shared material before the load, so that the layers' copies can be seen to carry
    // its values over.
    player->m->SetColor("_Color", {1, 0.5f, 0, 1});
    player->LoadSvgaFileData(Counting(3, 3));
    const auto& size = player->transform().asRectNode()->sizeDelta();
    EXPECT_EQ(size.x, 120);
    EXPECT_EQ(size.y, 80);
    auto children = player->sceneObject()->children();
    ASSERT_EQ(children.size(), 3u);
    ASSERT_EQ(player->_subSpritesList.size(), 3u);
    const char* names[] = {"a", "b", "a"};
    std::vector<const Material*> materials;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->name(), names[i]) << "named after the image key, in sprite order";
        // Entry i of the list and child i are the same layer, so an index means the same thing in
        // the scene and in the player.
        EXPECT_EQ(player->_subSpritesList[i].get(), children[i]->GetComponent<ShaderPropertyController>());
        EXPECT_EQ(Layer(i).frameEntities.size(), 3u);
        auto* image = children[i]->GetComponent<Image>();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->sprite(), nullptr);
        // Layers with the same key share one sprite from this map; only the material is made for
        // each layer.
        EXPECT_EQ(image->sprite(), player->SpriteImages.at(names[i]));
        auto* rn = children[i]->transform().asRectNode();
        // Anchors and pivot at (0, 1) pin the layer to the player's top left corner, y being up.
        EXPECT_EQ(rn->anchorMin(), (Vector2{0, 1}));
        EXPECT_EQ(rn->anchorMax(), (Vector2{0, 1}));
        EXPECT_EQ(rn->pivot(), (Vector2{0, 1}));
        EXPECT_EQ(rn->sizeDelta(), i == 1 ? (Vector2{2, 5}) : (Vector2{4, 3})) << "the texture's pixel size";
        ASSERT_NE(image->material(), nullptr);
        EXPECT_NE(image->material(), player->m) << "a copy, not the shared material";
        EXPECT_EQ(image->material()->shader(), "Svga/Layer");
        EXPECT_EQ(image->material()->GetColor("_Color"), (Color{1, 0.5f, 0, 1}));
        materials.push_back(image->material().get());
    }
    // The drawing step writes a layer's matrix into its material, so with a shared one the layer
    // drawn last would move the others too.
    EXPECT_NE(materials[0], materials[2]) << "layers of the same image still get their own copy";
    const auto& sprite = *player->SpriteImages.at("b");
    EXPECT_EQ(sprite.rect(), (Rect{0, 0, 2, 5}));
    EXPECT_EQ(sprite.pivot(), (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(sprite.pixelsPerUnit(), 100);
    EXPECT_FALSE(player->_isPlaying) << "a load does not play";

    // Another load replaces the layers at once.
    player->LoadSvgaFileData(Counting(2, 1));
    // Checked without a Tick: the old children leave the player during the load, not at the end of
    // the frame.
    EXPECT_EQ(player->sceneObject()->childCount(), 1u);
    EXPECT_EQ(player->_subSpritesList.size(), 1u);
}

TEST_F(SvgaPlayerTest, FramesAdvanceEveryFortyMillisecondsWhateverTheMovieFps) {
    // At the movie's own 60 frames a second a tick of 0.04 s would skip ahead by 2.4 frames; the
    // player goes on by one.
    auto movie = Movie(10, 10, 100, 60);
    (*movie.mutable_images())["a"] = SolidPng(1, 1, 255, 255, 255);
    AddCountingSprite(movie, "a", 100);
    player->LoadSvgaFileData(Pack(movie));
    player->Play(0, {});
    EXPECT_EQ(Shown(), 0) << "the first frame is drawn inside Play";
    // The index names the next frame to draw, so it runs one ahead of the frame shown.
    EXPECT_EQ(player->_currentFrame, 1);
    for (int tick = 1; tick <= 25; ++tick) {
        engine.Tick();
        ASSERT_EQ(Shown(), tick) << "one frame per 0.04 s";
    }
}

TEST(SvgaPlayerClock, AFinerClockShowsTheSameTwentyFiveFramesASecond) {
    auto movie = Movie(10, 10, 100, 60);
    (*movie.mutable_images())["a"] = SolidPng(1, 1, 255, 255, 255);
    AddCountingSprite(movie, "a", 100);
    Engine fine(std::make_unique<FixedClock>(0.01));
    SceneObject* canvas = fine.CreateObject("canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* obj = fine.CreateObject("player", canvas);
    obj->AddComponent<RectNode>();
    auto* p = obj->AddComponent<SvgaPlayer>();
    p->LoadSvgaFileData(Pack(movie));
    p->Play(0, {});
    // Play draws frame 0 and leaves the index at 1, so 25 full waits bring it to 26. When rounding
    // pushes the last wait past the hundredth tick, it is still 25.
    for (int tick = 0; tick < 100; ++tick) fine.Tick();
    // One second of game time: 25 waits, give or take the clock's rounding.
    EXPECT_GE(p->_currentFrame, 25);
    EXPECT_LE(p->_currentFrame, 26);
}

// Three passes of four frames are 12 draws. Play makes the first, so tick 11 draws the last, and
// tick 12 ends the play and calls back. The endless play is on frame 200 % 4 = 0 after 200 ticks.
TEST_F(SvgaPlayerTest, LoopCountsAndTheCallback) {
    struct Case {
        const char* name;
        int times;
        int ticks;
        int calls;
        bool playing;
        int shown;
    };
    // A 4-frame movie: frames at ticks 0..3 of a pass; the pass wraps one wait
    // after the last frame.
    const Case cases[] = {
        {"three passes: callback one wait after the last frame", 3, 12, 1, false, 3},
        {"three passes, a tick early: not yet", 3, 11, 0, true, 3},
        {"without end", 0, 200, 0, true, 200 % 4},
        {"negative: ends at once without drawing", -1, 10, 0, true, -1},
    };
    // Each case's callback counts into its own slot: a stopped play's
    // callback must not reach the next case's count.
    int counts[std::size(cases)] = {};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        // Two of the cases before the last leave a play running. Pause only clears the flag; the
        // Tick lets the waiting task make its final pass and end, so it cannot run on beside the
        // next case's play.
        player->Pause();
        engine.Tick();
        // Pause keeps the index where it was, and the final pass may still move it, so the reset
        // has to come after the Tick.
        player->_currentFrame = 0;
        player->LoadSvgaFileData(Counting(4));
        // Alpha 0 reads as frame -1, so a play that draws nothing leaves -1 in Shown.
        Layer(0)._alpha = 0;
        int& calls = counts[k];
        player->Play(c.times, [&calls] { ++calls; });
        for (int i = 0; i < c.ticks; ++i) engine.Tick();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(player->_isPlaying, c.playing);
        EXPECT_EQ(Shown(), c.shown);
        if (c.calls) {
            EXPECT_EQ(player->PlayedCount(), 3);
            for (int i = 0; i < 20; ++i) engine.Tick();
            EXPECT_EQ(calls, 1) << "called once";
            EXPECT_EQ(Shown(), 3) << "the last frame stays on screen";
        }
    }
}

TEST_F(SvgaPlayerTest, SecondPlayIsIgnoredAndPauseNeverCallsBack) {
    player->LoadSvgaFileData(Counting(4));
    int first = 0, second = 0;
    player->Play(1, [&] { ++first; });
    engine.Tick();
    player->Play(5, [&] { ++second; });
    EXPECT_EQ(player->LoopCount(), 1) << "the second Play changes nothing";
    // With the Tick above these make five, one more than a single pass of four frames needs, so
    // the first callback is due and a replaced one would show.
    for (int i = 0; i < 4; ++i) engine.Tick();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // Pause: the task draws one more frame, then ends without the callback.
    player->_currentFrame = 0;
    int calls = 0;
    player->Play(1, [&] { ++calls; });
    EXPECT_EQ(Shown(), 0);
    player->Pause();
    engine.Tick();
    EXPECT_EQ(Shown(), 1) << "one more pass after Pause";
    for (int i = 0; i < 10; ++i) engine.Tick();
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(calls, 0);
    // Play after Pause goes on from the frame after the last one drawn.
    player->Play(1, {});
    // The frames drawn before were 0 and 1, so the index stood at 2.
    EXPECT_EQ(Shown(), 2);

    // Paused on the last frame: the pass that completes the play does not call back either.
    for (int i = 0; i < 3; ++i) engine.Tick();
    // Frame 3 came on the first of these ticks, and the second completed the pass. The next Play
    // therefore starts again at frame 0, and three ticks bring it to frame 3.
    ASSERT_FALSE(player->_isPlaying);
    player->Play(1, [&] { ++calls; });
    for (int i = 0; i < 3; ++i) engine.Tick();
    ASSERT_EQ(Shown(), 3);
    player->Pause();
    engine.Tick();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(player->PlayedCount(), 1) << "the pass still counted";
}

TEST_F(SvgaPlayerTest, PlayAfterACompletedPlayStartsAtFrameZero) {
    player->LoadSvgaFileData(Counting(3));
    player->Play(1, {});
    // The pass ends on the third tick; the other two show that nothing is drawn after it.
    for (int i = 0; i < 5; ++i) engine.Tick();
    ASSERT_FALSE(player->_isPlaying);
    EXPECT_EQ(Shown(), 2);
    // A completed play puts the index back to 0, unlike Pause, which keeps it.
    player->Play(1, {});
    EXPECT_EQ(Shown(), 0);
}

TEST_F(SvgaPlayerTest, FrameRecordsGiveTheMatrixAndTheColour) {
    auto movie = Movie(100, 100, 3);
    (*movie.mutable_images())["a"] = SolidPng(4, 4, 255, 255, 255);
    // One frame for each rule: a full record, one without a transform and one without an alpha.
    // They are drawn directly with DrawFrame, so no task or clock takes part.
    auto& s = AddSprite(movie, "a");
    AddFrame(s, {0.5f, std::array<float, 6>{2, 0.5f, -0.25f, 3, 300, -200}});
    AddFrame(s, {0.75f, std::nullopt});  // no transform: the identity
    AddFrame(s, {std::nullopt, std::array<float, 6>{1, 0, 0, 1, 10, 20}});  // no alpha: transparent
    player->LoadSvgaFileData(Pack(movie));
    engine.Tick();  // layout: the layer's world position is settled
    auto* image = player->sceneObject()->GetChild(0)->GetComponent<Image>();
    const Vector3 p = Layer(0).transform().position();
    // At the origin both shifts by p would cancel out, and a matrix without them would pass.
    ASSERT_NE(p.x, 0) << "a position away from the origin shows the T(p) terms";

    player->DrawFrame(0);
    // The layer keeps the record's six numbers as they are; the material gets the composed matrix
    // checked next.
    EXPECT_EQ(Layer(0)._matrix32, (std::array<float, 6>{2, 0.5f, -0.25f, 3, 300, -200}));
    ExpectNear(image->material()->GetMatrix("_Matrix32"), Expected(2, 0.5f, -0.25f, 3, 300, -200, p));
    EXPECT_EQ(image->color(), (Color{1, 1, 1, 0.5f}));

    player->DrawFrame(1);
    // Drawn after frame 0, so this also shows that a missing transform resets the matrix instead
    // of keeping the last one.
    EXPECT_EQ(Layer(0)._matrix32, (std::array<float, 6>{1, 0, 0, 1, 0, 0}));
    ExpectNear(image->material()->GetMatrix("_Matrix32"), Expected(1, 0, 0, 1, 0, 0, p));
    EXPECT_EQ(image->color(), (Color{1, 1, 1, 0.75f}));

    player->DrawFrame(2);
    // An absent proto3 number reads as 0. The 0.75 of the frame before must not carry over.
    EXPECT_EQ(image->color(), (Color{1, 1, 1, 0}));
}

TEST_F(SvgaPlayerTest, AScaledPlayerMovesItsLayersInScaledPixels) {
    auto movie = Movie(100, 100, 1);
    (*movie.mutable_images())["a"] = SolidPng(4, 4, 255, 255, 255);
    AddFrame(AddSprite(movie, "a"), {1.0f, std::array<float, 6>{1, 0, 0, 1, 10, 5}});
    // The scale comes from the player and reaches the layer through its parent; z stays 1.
    player->transform().SetLocalScale({2, 2, 1});
    player->LoadSvgaFileData(Pack(movie));
    engine.Tick();
    player->DrawFrame(0);
    const Vector3 p = Layer(0).transform().position();
    const Matrix4x4 m = player->sceneObject()->GetChild(0)->GetComponent<Image>()->material()->GetMatrix("_Matrix32");
    // From p the movie's (10, 5) becomes (10, -5) after the flip and (20, -10) after the scale.
    ExpectNear(m, Expected(1, 0, 0, 1, 10, 5, p, 2));
    // The layer's corner moves right by 20 world units and, y being up, down by 10.
    const Vector3 moved = m.MultiplyPoint(p);
    EXPECT_NEAR(moved.x - p.x, 20, 1e-3);
    EXPECT_NEAR(moved.y - p.y, -10, 1e-3);
}

TEST_F(SvgaPlayerTest, MovieWithoutSpritesSizesThePlayerAndStillCompletes) {
    // Gives the next load layers to clear, so zero children is a change and not the starting
    // state.
    player->LoadSvgaFileData(Counting(3));
    player->LoadSvgaFileData(Pack(Movie(50, 60, 3)));
    EXPECT_EQ(player->sceneObject()->childCount(), 0u);
    EXPECT_EQ(player->transform().asRectNode()->sizeDelta(), (Vector2{50, 60}));
    int calls = 0;
    player->Play(2, [&] { ++calls; });
    // Two passes of three frames take six ticks. The count has to come from the movie's params, as
    // there is no layer to count frames on.
    for (int i = 0; i < 6; ++i) engine.Tick();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(player->_isPlaying);
}

TEST_F(SvgaPlayerTest, PlayWithNoMovieEndsAtOnce) {
    int calls = 0;
    player->Play(0, [&] { ++calls; });
    EXPECT_FALSE(player->_isPlaying) << "nothing to time the frames by";
    engine.Tick();
    EXPECT_EQ(calls, 0);
    // A movie loaded afterwards plays.
    player->LoadSvgaFileData(Counting(2));
    player->Play(1, [&] { ++calls; });
    // One pass of two frames ends on the second tick. The total of 1 is the new callback's; the
    // one given to the failed Play is still not called.
    for (int i = 0; i < 2; ++i) engine.Tick();
    EXPECT_EQ(calls, 1);
}

TEST_F(SvgaPlayerTest, LoadFailuresKeepWhatTheirStepHadNotReached) {
    player->LoadSvgaFileData(Counting(3));
    // A copy of the bytes, since a later load replaces the buffer; the movie is compared by
    // address to show that the same object is kept.
    const std::string oldBytes = *player->InflatedBytes();
    const Svga::MovieEntity* oldMovie = player->MovieEntity();
    auto* oldLayer = player->_subSpritesList.at(0).get();

    // Not DEFLATE after the two header bytes: nothing changes.
    EXPECT_THROW(player->LoadSvgaFileData(std::string("\x78\x9c\xff\xff\xff\xff", 6)), SvgaError);
    EXPECT_EQ(*player->InflatedBytes(), oldBytes);
    EXPECT_EQ(player->MovieEntity(), oldMovie);
    EXPECT_EQ(player->_subSpritesList.at(0).get(), oldLayer);

    // Inflates, but is no MovieEntity: the bytes are new, movie and layers old.
    const std::string junk = "\xff\xff\xff\xff\xff";
    EXPECT_THROW(player->LoadSvgaFileData(Pack(junk)), SvgaError);
    EXPECT_EQ(*player->InflatedBytes(), junk);
    EXPECT_EQ(player->MovieEntity(), oldMovie);
    EXPECT_EQ(player->_subSpritesList.size(), 2u);
    EXPECT_EQ(player->sceneObject()->childCount(), 2u);

    // No params: the old layers are gone and none are built.
    auto noParams = Movie(10, 10, 1);
    noParams.clear_params();
    (*noParams.mutable_images())["a"] = SolidPng(1, 1, 1, 1, 1);
    AddCountingSprite(noParams, "a", 1);
    EXPECT_THROW(player->LoadSvgaFileData(Pack(noParams)), std::runtime_error);
    EXPECT_EQ(player->sceneObject()->childCount(), 0u);
    EXPECT_TRUE(player->_subSpritesList.empty());
    // The new movie is already in place here: it reports no frames, where the old one had 3.
    EXPECT_EQ(player->TotalFrame(), 0);

    // A sprite naming a missing image: the layers before it stay.
    auto missing = Movie(10, 10, 1);
    (*missing.mutable_images())["a"] = SolidPng(1, 1, 1, 1, 1);
    AddCountingSprite(missing, "a", 1);
    AddCountingSprite(missing, "nope", 1);
    AddCountingSprite(missing, "a", 1);
    // The map lookup throws at the second sprite, so the third is not built although its image
    // exists. The child count shows that no empty object is left for "nope".
    EXPECT_THROW(player->LoadSvgaFileData(Pack(missing)), std::out_of_range);
    ASSERT_EQ(player->_subSpritesList.size(), 1u);
    EXPECT_EQ(player->sceneObject()->childCount(), 1u);
    EXPECT_EQ(player->sceneObject()->GetChild(0)->name(), "a");
}

TEST_F(SvgaPlayerTest, ALayerShortOfFramesEndsTheTaskAndStaysPlaying) {
    auto movie = Movie(10, 10, 4);
    (*movie.mutable_images())["a"] = SolidPng(1, 1, 1, 1, 1);
    AddCountingSprite(movie, "a", 4);
    AddCountingSprite(movie, "a", 2);
    player->LoadSvgaFileData(Pack(movie));
    std::vector<std::string> errors;
    // Collects errors only, because a run may log other lines. The lambda refers to a local
    // vector, so the listener is removed before the test ends.
    auto id = Log::AddListener([&](const LogEntry& e) {
        if (e.type == LogType::Exception || e.type == LogType::Error) errors.push_back(e.condition);
    });
    player->Play(0, {});
    // Play draws frame 0, tick 1 draws frame 1, and tick 2 asks the second layer for a frame 2 it
    // lacks. The remaining ticks add no error, so the task has ended and does not retry.
    for (int i = 0; i < 6; ++i) engine.Tick();
    Log::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no frame 2"), std::string::npos) << errors[0];
    EXPECT_EQ(Shown(), 2) << "the first layer drew frame 2 before the second failed";
    EXPECT_TRUE(player->_isPlaying);
    player->Play(1, {});
    EXPECT_EQ(player->LoopCount(), 0) << "ignored until Pause";
    // The error ended the task without clearing the flag, so Pause is what makes a new Play
    // possible.
    player->Pause();
    EXPECT_FALSE(player->_isPlaying);
}

TEST_F(SvgaPlayerTest, LoadWhilePlayingGoesOnWithTheNewLayers) {
    player->LoadSvgaFileData(Counting(6));
    player->Play(0, {});
    for (int i = 0; i < 4; ++i) engine.Tick();
    // Play drew frame 0 and the four ticks drew 1 to 4, which leaves 5 as the next index.
    ASSERT_EQ(player->_currentFrame, 5);
    // The new movie has 3 frames: the index lies past its end, so the next
    // pass wraps to 0 and counts a pass.
    player->LoadSvgaFileData(Counting(3, 1));
    engine.Tick();
    EXPECT_EQ(player->_subSpritesList.size(), 1u);
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(player->PlayedCount(), 1);
    EXPECT_TRUE(player->_isPlaying);
}

}  // namespace
}  // namespace ardel::svga
