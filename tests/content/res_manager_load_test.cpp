// ResManager's loads over bundles and built-in resources (ContentFixture):
// templates and instances, typed loads, modules, atlas requests, unloading at
// once or over frames (a test collector notes each collection's frame), and
// what destroying the service unloads. The last case loads the demo's own
// bundles, which the build writes.
#include <gmock/gmock.h>

#include "content/encrypt.h"
#include "content/res_manager.h"
#include "content/texture_codec_utils.h"
#include "content_fixture.h"
#include "engine/assets/resources.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using testing::ContentFixture;

// The colour depends on the position, so pixels differ across the image. Steps of ten fit a byte
// up to coordinate 25 (250); beyond that they would wrap.
std::string Png(int w, int h) {
    engine::Texture2D tex("t", w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) tex.SetPixel(x, y, {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 7, 255});
    }
    return TextureCodecUtils::TextureEncodeToPNG(tex);
}

// UnloadDirectly and the collector are static and outlive a test, so the constructor sets them and
// the destructor puts them back. Each collection is recorded instead of performed.
class ResManagerLoadTest : public ContentFixture {
public:
    ResManagerLoadTest() {
        engine.CreateObject("Ardel");
        ResManager::UnloadDirectly = true;
        ResManager::SetGarbageCollector([this] { collections.push_back(engine.time().frameCount); });
    }
    ~ResManagerLoadTest() override {
        // The hook captures this fixture, so it is cleared here, before collections and then the
        // base class are torn down.
        ResManager::SetGarbageCollector(nullptr);
        ResManager::UnloadDirectly = true;
    }
    ResManager& Res() { return *ResManager::GetInstance(); }
    void BuiltIn(const std::string& rel, const std::string& bytes) { Put(dir / "content/Resources" / rel, bytes); }

    // Holds the frame number of each collection, so both how many ran and when can be checked.
    std::vector<std::int64_t> collections;
};

TEST_F(ResManagerLoadTest, TemplatesAndInstances) {
    // The bundle is asked for by its folder name, ui/panel, not by the file inside it.
    Bundles({{"ui/panel/Panel.template.json", R"({"name": "Panel"})"}}, "vesk");
    auto& res = Res();
    auto* tmpl = dynamic_cast<engine::Template*>(res.Load(ResType::SceneTemplate, "ui/panel"));
    ASSERT_NE(tmpl, nullptr);
    // Templates are shared: the same pointer comes back, and letter case in the name does not
    // matter.
    EXPECT_EQ(res.Load(ResType::SceneTemplate, "UI/Panel"), tmpl);
    // Asking for a scene object, or giving no type, makes a new instance on each call, without a
    // parent. LoadUI also makes an instance but attaches it to the given parent.
    auto* a = dynamic_cast<engine::SceneObject*>(res.Load("ui/panel"));
    auto* b = dynamic_cast<engine::SceneObject*>(res.Load(ResType::SceneObject, "ui/panel"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->parent(), nullptr);
    auto* parent = engine.CreateObject("Parent");
    auto* ui = res.LoadUI("ui/panel", parent);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->parent(), parent);
    EXPECT_EQ(res.LoadUI("missing", nullptr), nullptr);
}

// Load returns the bundle's main asset even if it is not of the requested type, so a Texture
// request yields the Sprite. The typed loads check the kind and return null on a mismatch.
TEST_F(ResManagerLoadTest, BundleAssetOfAnotherKindPassesLoadButNotTypedLoads) {
    Bundles({{"icon/Icon.sprite.json", R"({"texture": "pixels", "rect": [0, 0, 2, 2]})"}, {"icon/pixels.png", Png(4, 4)}}, "vesk");
    auto& res = Res();
    auto* obj = res.Load(ResType::Texture, "icon");
    ASSERT_NE(dynamic_cast<engine::Sprite*>(obj), nullptr);
    EXPECT_EQ(res.LoadTexture("icon"), nullptr);
    auto sprite = res.LoadSprite("icon");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture()->width(), 4);
    EXPECT_EQ(sprite->rect(), (engine::Rect{0, 0, 2, 2}));
    EXPECT_EQ(res.LoadFont("icon"), nullptr);
}

TEST_F(ResManagerLoadTest, BuiltInResourcesWhenNoBundleHasTheName) {
    BuiltIn("art/hero.png", Png(3, 5));
    BuiltIn("fonts/main.font.json", R"({"fontNames": ["Sans"], "fontSize": 20})");
    BuiltIn("texts/hello.txt", "hello");
    auto& res = Res();
    // No sprite file exists here: the bare PNG serves as a texture and also as a sprite whose rect
    // covers the whole 3 by 5 image.
    auto sprite = res.LoadSprite("art/hero");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect(), (engine::Rect{0, 0, 3, 5}));
    auto tex = res.LoadTexture("art/hero");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->height(), 5);
    auto font = res.LoadFont("fonts/main");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontSize(), 20);
    EXPECT_EQ(res.LoadText("texts/hello"), "hello");
    EXPECT_EQ(res.LoadBytes("texts/hello"), "hello");
    // This type matches no asset kind, so the result is null although the text exists.
    EXPECT_EQ(res.Load(ResType::MaxNum, "texts/hello"), nullptr);
}

// Unlike the sprite, texture and font loads, which return null, the text and byte loads throw when
// they find nothing or something that is not text.
TEST_F(ResManagerLoadTest, TextLoadsFailForMissingOrOtherKinds) {
    BuiltIn("art/hero.png", Png(1, 1));
    auto& res = Res();
    EXPECT_THROW(res.LoadText("nothing/here"), std::runtime_error);
    EXPECT_THROW(res.LoadBytes(""), std::runtime_error);
    Bundles({{"art/hero/Hero.png", Png(1, 1)}}, "vesk");
    // The service already existed when this bundle was written, so Init is called to pick it up.
    // Tests that write their bundles before Res() do without it.
    AbLoader::Init();
    EXPECT_THROW(res.LoadText("art/hero"), std::runtime_error);
}

// Both modules have a greeting bundle, and the current module decides which one answers. A module
// is loaded before it is made current.
TEST_F(ResManagerLoadTest, ModulesAreChosenByScripts) {
    Bundles({{"greeting/G.txt", "from vesk"}}, "vesk");
    Bundles({{"greeting/G.txt", "from m2"}, {"only2/O.txt", "only in m2"}}, "m2");
    auto& res = Res();
    res.LoadModuleRes("m2");
    res.SetCurrentModule("m2");
    EXPECT_EQ(AbLoader::CurrentModule(), "m2");
    EXPECT_EQ(res.LoadText("greeting"), "from m2");
    EXPECT_EQ(res.LoadText("only2"), "only in m2");
    // A current module that was never registered is no error; built-in resources still answer.
    res.SetCurrentModule("unregistered");
    BuiltIn("fallback.txt", "built-in");
    EXPECT_EQ(res.LoadText("fallback"), "built-in");
}

TEST_F(ResManagerLoadTest, AtlasRequestLoadsHandsOverThenTellsTheObserver) {
    BuiltIn("tarot/atlas/cards.png", Png(8, 4));
    BuiltIn("tarot/atlas/cards.atlas.json",
            R"({"tag": "cards", "sprites": [{"name": "ace", "texture": "tarot/atlas/cards", "rect": [0, 0, 4, 4]},
                                             {"name": "king", "texture": "tarot/atlas/cards", "rect": [4, 0, 4, 4]}]})");
    auto& res = Res();
    std::vector<std::string> order;
    res.OnAtlas([&](const std::string& tag) { order.push_back("observer " + tag); });
    std::shared_ptr<engine::SpriteAtlas> got;
    // True means that somebody listens for requests. The callback runs before the call returns, so
    // got can be checked straight away.
    EXPECT_TRUE(engine::SpriteAtlasManager::RequestAtlas("cards", [&](std::shared_ptr<engine::SpriteAtlas> atlas) {
        order.push_back("callback");
        got = std::move(atlas);
    }));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->tag(), "cards");
    ASSERT_NE(got->GetSprite("king"), nullptr);
    // The king is the right half of the 8 pixel wide sheet, so its rect starts at 4.
    EXPECT_EQ(got->GetSprite("king")->rect().x, 4);
    EXPECT_THAT(order, ::testing::ElementsAre("callback", "observer cards"));
    EXPECT_TRUE(Logged("ResManager++++ OnAtlasRequestedcards"));

    // Nothing found: the callback gets empty; a removed observer hears nothing.
    res.OnAtlas(nullptr);
    bool called = false;
    engine::SpriteAtlasManager::RequestAtlas("none", [&](std::shared_ptr<engine::SpriteAtlas> atlas) {
        called = true;
        EXPECT_EQ(atlas, nullptr);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(order.size(), 2u);

    // Not an atlas: an error.
    BuiltIn("tarot/atlas/odd.template.json", R"({"name": "odd"})");
    Bundles({{"tarot/atlas/odd/Odd.txt", "text"}}, "vesk");
    AbLoader::Init();
    EXPECT_THROW(engine::SpriteAtlasManager::RequestAtlas("odd", [](auto) {}), std::runtime_error);

    // Unsubscribed when the service goes.
    engine.DestroyImmediate(res.sceneObject());
    EXPECT_FALSE(engine::SpriteAtlasManager::RequestAtlas("cards", [](auto) {}));
}

TEST_F(ResManagerLoadTest, UnloadUnusedAssetsDirectly) {
    BuiltIn("texts/a.txt", "a");
    auto& res = Res();
    // A Handle does not keep its object in use; it turns false once the object is destroyed, which
    // makes it a probe for the release.
    engine::Handle<engine::Object> kept(res.Load(ResType::Text, "texts/a"));
    ASSERT_TRUE(kept);
    res.UnloadUnusedAssets();
    EXPECT_EQ(collections.size(), 1u);  // at once
    EXPECT_TRUE(kept);                  // the release runs at the end of the frame
    engine.Tick();
    EXPECT_FALSE(kept);
}

// With UnloadDirectly off, the call only schedules the work, so the collection comes after the
// unused objects are really gone. The text held through keep must survive.
TEST_F(ResManagerLoadTest, UnloadUnusedAssetsOverFramesCollectsOneFrameAfterTheRelease) {
    BuiltIn("texts/a.txt", "a");
    BuiltIn("texts/b.txt", "b");
    auto& res = Res();
    engine::Handle<engine::Object> unused(res.Load(ResType::Text, "texts/a"));
    auto held = res.LoadSprite("none");  // nullptr; nothing held
    auto keep = std::dynamic_pointer_cast<engine::TextAsset>(engine::Resources::Load("texts/b", engine::AssetKind::TextAsset));
    ResManager::UnloadDirectly = false;
    engine.Tick();  // frame 1
    res.UnloadUnusedAssets();
    EXPECT_TRUE(collections.empty());
    engine.Tick();  // frame 2: the release runs at its end
    EXPECT_FALSE(unused);
    EXPECT_FALSE(keep->destroyed());
    EXPECT_TRUE(collections.empty());
    engine.Tick();  // frame 3: one frame later, the collection
    EXPECT_THAT(collections, ::testing::ElementsAre(3));
    // One more frame shows that a request leads to a single collection, not one per frame.
    engine.Tick();
    EXPECT_EQ(collections.size(), 1u);
}

TEST_F(ResManagerLoadTest, ReleaseFollowsReferencesBetweenAssets) {
    BuiltIn("art/hero.png", Png(2, 2));
    BuiltIn("art/hero.sprite.json", R"({"texture": "art/hero"})");
    // Texture and sprite share the name art/hero; the requested kind tells them apart.
    auto texture = engine::Resources::Load("art/hero", engine::AssetKind::Texture);
    engine::Handle<engine::Object> textureHandle(texture.get());
    auto sprite = engine::Resources::Load("art/hero", engine::AssetKind::Sprite);
    texture.reset();
    EXPECT_EQ(engine::AssetStore::ReleaseUnused(), 0u);  // the sprite is held, and holds its texture
    EXPECT_TRUE(textureHandle);
    sprite.reset();
    // One pass frees the whole chain: the sprite, and the texture that only the sprite still held.
    EXPECT_EQ(engine::AssetStore::ReleaseUnused(), 2u);
    EXPECT_FALSE(textureHandle);
}

TEST_F(ResManagerLoadTest, LoadEncryptJson) {
    Encrypt::SetKey("json key");
    auto enc = [](const std::string& s) {
        auto out = Encrypt::EnOneLua(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
        return std::string(out.begin(), out.end());
    };
    auto& res = Res();
    EXPECT_EQ(res.LoadEncryptJson(enc("{\"a\": 1}")), "{\"a\": 1}");
    EXPECT_EQ(res.LoadEncryptJson(enc("\xEF\xBB\xBF{}")), "\xEF\xBB\xBF{}");  // the mark stays
    // A byte that is not valid UTF-8 is replaced by U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(res.LoadEncryptJson(enc("\xFF")), "\xEF\xBF\xBD");
    // Input that can't be decrypted throws here, while LoadLua returns an empty optional for it.
    EXPECT_THROW(res.LoadEncryptJson("plain text, never encrypted"), std::runtime_error);
}

TEST_F(ResManagerLoadTest, DestructionUnloadsBundlesButKeepsTheirObjects) {
    Bundles({{"a/A.txt", "a"}}, "vesk");
    int imageCacheUnloads = 0;
    ResManager::SetImageCacheUnloader([&] { ++imageCacheUnloads; });
    auto& res = Res();
    EXPECT_TRUE(Logged("ResManager++++ Awake"));
    auto* a = res.Load(ResType::Text, "a");
    engine::Handle<engine::Object> handle(a);
    // This shared pointer is what keeps the asset alive through the unload and the release at the
    // end of the frame.
    auto keep = dynamic_cast<engine::Asset*>(a)->shared_from_this();
    // Cleared so that the first entry checked below is the first line logged by the destruction.
    logs.clear();
    engine.DestroyImmediate(res.sceneObject());
    // The hook refers to a local counter, so it must be gone before the test returns.
    ResManager::SetImageCacheUnloader(nullptr);
    EXPECT_EQ(imageCacheUnloads, 1);
    EXPECT_EQ(logs.front(), "ResManager++++ OnDestroy");
    EXPECT_TRUE(Logged("UnLoadAllAB key a"));
    EXPECT_TRUE(AbLoader::GetAllABList().empty());
    EXPECT_EQ(collections.size(), 1u);
    engine.Tick();
    EXPECT_TRUE(handle);  // held, so not released
}

}  // namespace
}  // namespace ardel

namespace ardel {
namespace {

// The demo's bundles, built from its BundleSource by the build.
TEST(DemoContentTest, LoadsTheWelcomePanelAndTheBuiltInText) {
    testsupport::TempDir data("demo-content");
    engine::Engine engine(std::make_unique<engine::FixedClock>(0.02));
    const std::filesystem::path demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    ASSERT_TRUE(std::filesystem::is_regular_file(demo / "package/assets/vesk/res/res")) << "the build writes the demo's bundles";
    engine::Application::SetContentPath(demo);
    engine::Application::SetPackagePath(demo / "package");
    // An empty temporary folder, so no downloaded data from elsewhere can take part.
    engine::Application::SetPersistentDataPath(data.path());
    // Package and bundle state is static, so it is reset after the paths are set and before the
    // service is created.
    engine::AppPackage::Reset();
    AbLoader::Reset();
    engine::Log::SetSink([](const engine::LogEntry&) {});
    engine.CreateObject("Ardel");
    auto& res = *ResManager::GetInstance();
    EXPECT_EQ(AbLoader::CurrentModule(), "vesk");
    auto* panel = res.LoadUI("ui/welcome", nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "WelcomePanel");
    EXPECT_NE(panel->Find("Logo"), nullptr);
    EXPECT_EQ(res.LoadText("Texts/welcome"), "Hello from the built-in resources.\n");
    EXPECT_EQ(res.LoadSprite("common"), nullptr);  // its main asset is the text Greeting
    EXPECT_EQ(res.LoadText("common"), "Hello from the common bundle.\n");
    // The service is destroyed while its engine still exists, and the bundle state is reset after
    // that.
    engine.DestroyImmediate(res.sceneObject());
    AbLoader::Reset();
    engine::Log::SetSink(nullptr);
}

}  // namespace
}  // namespace ardel
