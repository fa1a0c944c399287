// Decoding asset files: WAV sample formats (from WAV bytes built here),
// material descriptions and copies, controller, clip and sprite descriptions,
// bad descriptions as AssetError naming the file, and ZipView's refusal of
// truncated or forged archives.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/assets.h"
#include "engine/assets/zip_view.h"

namespace ardel::engine {
namespace {

std::string Wav(int format, int channels, int rate, int bits, const std::string& data) {
    auto u16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; };
    auto u32 = [&](unsigned v) { return u16(v & 0xffff) + u16(v >> 16); };
    std::string fmt = u16(static_cast<unsigned>(format)) + u16(static_cast<unsigned>(channels)) + u32(static_cast<unsigned>(rate)) +
                      u32(static_cast<unsigned>(rate * channels * bits / 8)) + u16(static_cast<unsigned>(channels * bits / 8)) +
                      u16(static_cast<unsigned>(bits));
    std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "LIST" + u32(3) + "abc" + std::string(1, '\0') + "data" +
                       u32(static_cast<unsigned>(data.size())) + data;
    return "RIFF" + u32(static_cast<unsigned>(body.size())) + body;
}

TEST(AudioDecodeTest, WavSampleFormats) {
    struct Case {
        const char* what;
        int format, bits;
        std::string data;
        std::vector<float> expected;
    };
    float half = 0.5f;
    std::string halfBytes(4, '\0');
    std::memcpy(halfBytes.data(), &half, 4);
    const Case cases[] = {
        {"8-bit", 1, 8, std::string("\x80\x00\xff\xc0", 4), {0.0f, -1.0f, 127.0f / 128, 0.5f}},
        {"16-bit", 1, 16, std::string("\x00\x80\xff\x7f\x00\x40\x00\x00", 8), {-1.0f, 32767.0f / 32768, 0.5f, 0.0f}},
        {"24-bit", 1, 24, std::string("\x00\x00\xc0\x00\x00\x40", 6), {-0.5f, 0.5f}},
        {"float", 3, 32, halfBytes + halfBytes, {0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto clip = DecodeAudio("clip", Wav(c.format, 2, 8000, c.bits, c.data), "test.wav");
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_EQ(clip->frequency(), 8000);
        EXPECT_EQ(clip->samples(), c.expected.size() / 2);
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.expected.size() / 2) / 8000.0f);
        ASSERT_EQ(clip->GetData().size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(clip->GetData()[i], c.expected[i]) << i;
    }
    EXPECT_THROW(DecodeAudio("x", Wav(2, 1, 8000, 4, "ab"), "adpcm.wav"), AssetError);
    EXPECT_THROW(DecodeAudio("x", "OggS not really", "bad.ogg"), AssetError);
    EXPECT_THROW(DecodeAudio("x", "RIFF", "short.wav"), AssetError);
}

TEST(MaterialTest, DescriptionCopyAndNamedProperties) {
    auto tex = std::make_shared<Texture2D>("noise", 2, 2);
    AssetResolver resolve = [&](std::string_view name, AssetKind) -> std::shared_ptr<Asset> {
        return name == "noise" ? tex : nullptr;
    };
    auto asset = DecodeAsset("glow", AssetKind::Material,
                             R"({"shader": "UI/Glow", "properties": {
                                   "_Color": {"color": [1, 0.5, 0, 1]},
                                   "_Power": {"float": 2.5},
                                   "_Skew": {"matrix": [1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16]},
                                   "_Noise": {"texture": "noise"}}})",
                             resolve, "glow.mat.json");
    auto* mat = dynamic_cast<Material*>(asset.get());
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->shader(), "UI/Glow");
    EXPECT_EQ(mat->GetColor("_Color"), (Color{1, 0.5f, 0, 1}));
    EXPECT_FLOAT_EQ(mat->GetFloat("_Power"), 2.5f);
    EXPECT_FLOAT_EQ(mat->GetMatrix("_Skew")(1, 2), 7.0f);
    EXPECT_EQ(mat->GetTexture("_Noise"), tex);
    EXPECT_EQ(mat->GetMatrix("_Absent"), Matrix4x4::identity());
    EXPECT_FLOAT_EQ(mat->GetFloat("_Color"), 0.0f);  // another type reads as zero

    Material copy("glow (copy)", *mat);
    copy.SetColor("_Color", {0, 0, 1, 1});
    EXPECT_EQ(copy.shader(), "UI/Glow");
    EXPECT_FLOAT_EQ(copy.GetMatrix("_Skew")(3, 3), 16.0f);
    EXPECT_EQ(mat->GetColor("_Color"), (Color{1, 0.5f, 0, 1}));  // the source is untouched

    EXPECT_THROW(DecodeAsset("m", AssetKind::Material, R"({"properties": {"_T": {"texture": "missing"}}})", resolve, "m.mat.json"),
                 AssetError);
    EXPECT_THROW(DecodeAsset("m", AssetKind::Material, R"({"properties": {"_M": {"matrix": [1, 2]}}})", resolve, "m.mat.json"),
                 AssetError);
}

// Descriptions that the fuzzer found escaping as other exceptions than the asset error.
TEST(AssetKindsTest, BadDescriptionsAreAssetErrors) {
    struct Case {
        AssetKind kind;
        const char* text;
    };
    const Case cases[] = {
        {AssetKind::AnimatorController, "{}"},
        {AssetKind::AnimatorController, R"({"layers": 3})"},
        {AssetKind::Sprite, R"({"texture": "t", "rect": [0, 0, 1e400, 1]})"},
        {AssetKind::AnimationClip, R"({"length": "long"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            DecodeAsset("x", c.kind, c.text, {}, "x.json");
            ADD_FAILURE() << "no error";
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find("x.json"), std::string::npos) << e.what();
        }
    }
}

TEST(AssetKindsTest, ControllerClipAndSpriteRect) {
    auto ctrl = DecodeAsset("hero", AssetKind::AnimatorController,
                            R"({"layers": [{"states": [{"name": "Idle", "length": 2, "loop": true}], "default": "Idle"}]})", {},
                            "hero.controller.json");
    auto* c = dynamic_cast<RuntimeAnimatorController*>(ctrl.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->controller().layers.size(), 1u);
    EXPECT_EQ(c->controller().layers[0].defaultState, "Idle");

    auto clip = std::dynamic_pointer_cast<AnimationClip>(
        DecodeAsset("run", AssetKind::AnimationClip, R"({"length": 0.5, "loop": true, "events": [{"time": 0.25, "function": "Step"}]})",
                    {}, "run.anim.json"));
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    ASSERT_EQ(clip->events().size(), 1u);
    EXPECT_EQ(clip->events()[0].functionName, "Step");

    auto tex = std::make_shared<Texture2D>("sheet", 4, 4);
    AssetResolver resolve = [&](std::string_view, AssetKind) -> std::shared_ptr<Asset> { return tex; };
    EXPECT_THROW(DecodeAsset("s", AssetKind::Sprite, R"({"texture": "sheet", "rect": [2, 2, 4, 4]})", resolve, "s.sprite.json"),
                 AssetError);
    EXPECT_EQ(AssetKindOfFile("Main.Template.JSON")->kind, AssetKind::Template);
    EXPECT_EQ(AssetKindOfFile("a.b.txt")->assetName, "a.b");
    EXPECT_FALSE(AssetKindOfFile("tool.exe"));
    EXPECT_FALSE(AssetKindOfFile(".png"));
}

TEST(ZipViewTest, RefusesDamagedArchives) {
    auto zip = WriteStoredZip({{"A.txt", "hello"}, {"B.txt", "world"}});
    auto view = ZipView::Parse(std::span(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->entries().size(), 2u);
    EXPECT_EQ(view->entries()[1].name, "B.txt");
    // Truncations and a size that points past the data must not parse.
    for (std::size_t cut : {std::size_t{1}, std::size_t{10}, zip.size() / 2}) {
        std::string shorter = zip.substr(0, zip.size() - cut);
        EXPECT_FALSE(ZipView::Parse(std::span(reinterpret_cast<const std::uint8_t*>(shorter.data()), shorter.size())));
    }
    std::string forged = zip;
    auto cd = forged.find("PK\x01\x02");
    forged[cd + 20] = '\x7f';  // compressed size of the first entry
    forged[cd + 24] = '\x7f';
    EXPECT_FALSE(ZipView::Parse(std::span(reinterpret_cast<const std::uint8_t*>(forged.data()), forged.size())));
    EXPECT_EQ(AssetBundle::LoadFromMemory(forged), nullptr);
}

}  // namespace
}  // namespace ardel::engine
