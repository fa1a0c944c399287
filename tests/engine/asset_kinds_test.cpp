// The asset kind registry: every kind's name and file endings, the order in
// which endings are tried, what Register refuses, and a kind registered at
// run time (the probe, number 1000) found and decoded from a bundle like the
// built-in ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_kinds.h"
#include "engine/assets/zip_view.h"

namespace ardel::engine {
namespace {

TEST(AssetKindRegistryTest, EveryKindHasANameAndEndingsThatMapBackToIt) {
    // The built-in kinds keep the names bundle listings and messages show.
    const std::map<AssetKind, std::string_view> builtIn = {
        {AssetKind::TextAsset, "text"},        {AssetKind::Template, "template"},   {AssetKind::Texture, "texture"},
        {AssetKind::Sprite, "sprite"},         {AssetKind::SpriteAtlas, "atlas"},   {AssetKind::Material, "material"},
        {AssetKind::AnimationClip, "animation"}, {AssetKind::AnimatorController, "controller"},
        {AssetKind::AudioClip, "audio"},       {AssetKind::Font, "font"},           {AssetKind::Manifest, "manifest"},
    };
    for (const auto& [kind, name] : builtIn) {
        ASSERT_NE(AssetKinds::Find(kind), nullptr) << name;
        EXPECT_EQ(AssetKindName(kind), name);
    }
    EXPECT_EQ(AssetKindName(AssetKind::Any), "any");
    EXPECT_EQ(AssetKinds::Find(AssetKind::Any), nullptr);

    std::set<std::string_view> claimed;
    for (const auto& info : AssetKinds::All()) {
        SCOPED_TRACE(std::string(info.name));
        EXPECT_FALSE(info.name.empty());
        EXPECT_EQ(AssetKindName(info.kind), info.name);
        EXPECT_NE(info.decode, nullptr);
        ASSERT_FALSE(info.endings.empty());
        for (const auto& e : info.endings) {
            SCOPED_TRACE(std::string(e.ending));
            EXPECT_TRUE(claimed.insert(e.ending).second) << "claimed twice";
            for (std::string file : {"x" + std::string(e.ending), "Dir/x" + std::string(e.ending)}) {
                // Endings match whatever the case of the file name.
                for (auto& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                auto found = AssetKindOfFile(file);
                ASSERT_TRUE(found);
                EXPECT_EQ(found->kind, info.kind);
                EXPECT_EQ(found->jsonObject, e.jsonObject);
                EXPECT_EQ(found->assetName.size(), file.size() - e.ending.size());
            }
            auto ofKind = EndingsOfKind(info.kind);
            EXPECT_NE(std::find(ofKind.begin(), ofKind.end(), e.ending), ofKind.end());
        }
    }
    EXPECT_EQ(EndingsOfKind(AssetKind::Any).size(), claimed.size());
    // Only the descriptions the bundle builder has always checked are JSON objects to check.
    EXPECT_TRUE(AssetKindOfFile("a.mat.json")->jsonObject);
    EXPECT_FALSE(AssetKindOfFile("a.json")->jsonObject);
    EXPECT_FALSE(AssetKindOfFile("a.font.json")->jsonObject);
}

TEST(AssetKindRegistryTest, CompoundEndingsComeFirstThenTableOrder) {
    // A path without ending finds a description before a plain file of the same name.
    auto all = EndingsOfKind(AssetKind::Any);
    auto at = [&](std::string_view e) { return std::find(all.begin(), all.end(), e) - all.begin(); };
    EXPECT_EQ(all.front(), ".template.json");
    EXPECT_LT(at(".manifest.json"), at(".png"));
    EXPECT_LT(at(".png"), at(".wav"));
    EXPECT_LT(at(".ttf"), at(".txt"));
    EXPECT_EQ(EndingsOfKind(AssetKind::Font), (std::vector<std::string_view>{".font.json", ".ttf", ".otf"}));
}

TEST(AssetKindRegistryTest, RegisterRefusesWhatWouldMakeEndingsAmbiguous) {
    auto decode = [](std::string name, std::string_view bytes, const AssetResolver&, std::string_view) -> std::shared_ptr<Asset> {
        return std::make_shared<TextAsset>(std::move(name), std::string(bytes));
    };
    const auto unused = static_cast<AssetKind>(900);
    struct Case {
        const char* what;
        AssetKindInfo info;
    };
    const Case cases[] = {
        {"any", {AssetKind::Any, "x", {{".x9"}}, decode}},
        {"kind twice", {AssetKind::Texture, "picture", {{".x9"}}, decode}},
        {"name twice", {unused, "texture", {{".x9"}}, decode}},
        {"no name", {unused, "", {{".x9"}}, decode}},
        {"no ending", {unused, "x", {}, decode}},
        {"no decoder", {unused, "x", {{".x9"}}, nullptr}},
        {"ending of another kind", {unused, "x", {{".jpeg"}}, decode}},
        {"upper case", {unused, "x", {{".X9"}}, decode}},
        {"no dot", {unused, "x", {{"x9"}}, decode}},
        {"ending twice in one kind", {unused, "x", {{".x9"}, {".x9"}}, decode}},
        {"taken ending", {unused, "x", {{".x9"}, {".png"}}, decode}},
    };
    const auto before = AssetKinds::All().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(AssetKinds::Register(c.info), std::invalid_argument);
        EXPECT_EQ(AssetKinds::All().size(), before);
        EXPECT_FALSE(AssetKindOfFile("a.x9"));
    }
}

// A kind only this test knows, registered at run time the way a later kind
// is listed at start.
constexpr auto kProbeKind = static_cast<AssetKind>(1000);

class Probe final : public Asset {
public:
    Probe(std::string name, std::string value) : Asset(std::move(name)), m_value(std::move(value)) {}
    AssetKind kind() const override { return kProbeKind; }
    const std::string& value() const { return m_value; }

private:
    std::string m_value;
};

void RegisterProbe() {
    if (AssetKinds::Find(kProbeKind)) return;  // --gtest_repeat
    AssetKinds::Register({kProbeKind, "probe", {{".probe.json", true}, {".probe"}},
                          [](std::string name, std::string_view bytes, const AssetResolver&, std::string_view) -> std::shared_ptr<Asset> {
                              // A missing key throws the JSON library's error; DecodeAsset names the file.
                              return std::make_shared<Probe>(std::move(name),
                                                             nlohmann::json::parse(bytes).at("value").get<std::string>());
                          }});
}

TEST(AssetKindRegistryTest, AKindRegisteredAtRunTimeIsFoundAndDecodedLikeTheOthers) {
    RegisterProbe();
    EXPECT_EQ(AssetKindName(kProbeKind), "probe");
    auto file = AssetKindOfFile("Ui/Thing.Probe.JSON");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, kProbeKind);
    EXPECT_EQ(file->assetName, "Ui/Thing");
    EXPECT_TRUE(file->jsonObject);
    EXPECT_EQ(AssetKindOfFile("x.probe")->kind, kProbeKind);
    EXPECT_EQ(AssetKindOfFile("x.json")->kind, AssetKind::TextAsset);  // the plain ending stays the text's

    auto bundle = AssetBundle::LoadFromMemory(
        WriteStoredZip({{"thing.probe.json", R"({"value": "seen"})"}, {"broken.probe", R"({"other": 1})"}, {"note.txt", "n"}}));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAssetKind(0), kProbeKind);
    auto probe = std::dynamic_pointer_cast<Probe>(bundle->LoadAsset("thing"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->value(), "seen");
    EXPECT_EQ(bundle->LoadAsset("thing"), probe);  // loaded once while it lives
    try {
        (void)bundle->LoadAsset("broken");
        ADD_FAILURE() << "no error";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.probe: "), std::string::npos) << e.what();
    }
    EXPECT_THROW(DecodeAsset("x", static_cast<AssetKind>(1001), "{}", {}, "x.none"), AssetError);
}

}  // namespace
}  // namespace ardel::engine
