// AbLoader over bundles the real builder writes into a per-test package and
// hot-update folder (ContentFixture): hot update over built-in, manifests and
// the current module, lower-cased names, dependencies, the cache shared by
// modules, unloading, templates, a zipped package read in place, and names
// that try to leave the res folder.
#include <gmock/gmock.h>

#include <algorithm>

#include "content_fixture.h"
#include "engine/assets/zip_view.h"

namespace ardel {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testing::ContentFixture;
namespace fs = std::filesystem;

// Checks how AbLoader finds, caches and unloads bundles laid out on disk. A test writes bundles
// for a module, calls Init to register the manifests and choose the current module, and then loads
// by module and bundle name. Modules that Init does not pick up are registered by hand with
// LoadAssetBundleAsMainFest. Loaded bundles share one cache keyed by the lower-cased name alone,
// which GetAllABList shows.
class AbLoaderTest : public ContentFixture {};

TEST_F(AbLoaderTest, HotUpdateManifestAndBundleWinOverBuiltIn) {
    // Bundle "a" exists in both places with different text, so the text tells which copy was
    // opened; "b" exists only in the hot update and shows whose manifest won.
    Bundles({{"a/A.txt", "built-in a"}}, "vesk");
    Bundles({{"a/A.txt", "hot a"}, {"b/B.txt", "hot b"}}, "vesk", /*hot=*/true);
    AbLoader::Init();
    const auto* vesk = AbLoader::FindManifest("vesk");
    ASSERT_NE(vesk, nullptr);
    ASSERT_NE(vesk->second, nullptr);
    EXPECT_THAT(vesk->second->GetAllAssetBundles(), ElementsAre("a", "b"));
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("vesk", "a")), "hot a");
    EXPECT_TRUE(Logged("LoadAssetBundle==" + (dir / "data/upd/vesk/res/a").string()));
}

TEST_F(AbLoaderTest, BrokenHotUpdateBundleDoesNotFallBackToBuiltIn) {
    Bundles({{"a/A.txt", "built-in a"}}, "vesk");
    // Only the bundle file is put there, without a hot-update manifest. The built-in manifest
    // still names "a", yet the file found in the hot-update folder is the one opened.
    Put(dir / "data/upd/vesk/res/a", "not a bundle");
    AbLoader::Init();
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("vesk", "a"), nullptr);
    EXPECT_TRUE(AbLoader::GetAllABList().empty());  // failures are not cached
    // As the failure was not cached, removing the bad copy is enough for the next load to reach
    // the package, without another Init.
    fs::remove(dir / "data/upd/vesk/res/a");
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("vesk", "a")), "built-in a");
}

TEST_F(AbLoaderTest, HotUpdateCopyWithImpossibleSizesIsRefused) {
    Bundles({{"a/A.txt", "built-in a"}, {"ui/U.txt", "built-in ui"}}, "vesk");
    // The entry's header claims 0xFFFFFFF0 bytes once inflated.
    std::string forged = engine::WriteStoredZip({{"A.txt", std::string(64, 'x')}});
    // This signature starts an entry in the zip's central directory, which repeats the fields of
    // the entry's local header.
    const auto central = forged.find("PK\x01\x02");
    // Marks the stored entry as deflated in both headers, at offset 8 in the local one and 10 in
    // the central one.
    forged[8] = forged[central + 10] = 8;
    // The inflated size sits at offset 22 of the local header and 24 of the central one, lowest
    // byte first. Both are changed so that they agree.
    for (std::size_t at : {std::size_t{22}, central + 24}) forged.replace(at, 4, "\xF0\xFF\xFF\xFF");
    Put(dir / "data/upd/vesk/res/a", forged);
    // A folder where the hot-update copy of "ui" would be.
    fs::create_directories(dir / "data/upd/vesk/res/ui");
    AbLoader::Init();
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("vesk", "a"), nullptr);
    // The folder blocks the name just as a broken file does: the result is null, not the built-in
    // "ui".
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("vesk", "ui"), nullptr);
    EXPECT_TRUE(AbLoader::GetAllABList().empty());
}

TEST_F(AbLoaderTest, CurrentModuleAfterInit) {
    struct Case {
        const char* name;
        bool vesk, moduleLess;
        const char* expected;
    };
    // Bundles without a module go by the name "default", which wins when both kinds are present.
    // When neither is found, Init leaves the current module as it was.
    for (const auto& c : {Case{"neither", false, false, "unchanged"}, Case{"vesk only", true, false, "vesk"},
                          Case{"both", true, true, "default"}, Case{"module-less only", false, true, "default"}}) {
        SCOPED_TRACE(c.name);
        // The cases share one test folder and the loader's state, so both are cleared before each
        // round.
        fs::remove_all(dir / "package/assets");
        AbLoader::Reset();
        if (c.vesk) Bundles({{"a/A.txt", "a"}}, "vesk");
        if (c.moduleLess) Bundles({{"a/A.txt", "a"}}, std::nullopt);
        AbLoader::SetCurrentModule("unchanged");
        AbLoader::Init();
        EXPECT_EQ(AbLoader::CurrentModule(), c.expected);
    }
    // The log spans all four rounds: "default" is missing in the first two, "vesk" in the first
    // and the last.
    EXPECT_TRUE(Logged("LoadAssetBundleAsMainFest moduleName==default"));
    EXPECT_TRUE(Logged("LoadAssetBundleAsMainFest is null moduleName==vesk"));
    EXPECT_TRUE(Logged("LoadAssetBundleAsMainFest is null moduleName==default"));
}

TEST_F(AbLoaderTest, NamesAreLowerCasedForCacheAndFile) {
    Bundles({{"UI/Main/Panel.txt", "panel"}}, "vesk");
    // The folder part of the asset path names the bundle, in lower case: UI/Main/Panel.txt ends up
    // in the file ui/main.
    ASSERT_TRUE(fs::is_regular_file(dir / "package/assets/vesk/res/ui/main"));
    AbLoader::Init();
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("vesk", "UI/Main")), "panel");
    EXPECT_THAT(AbLoader::GetAllABList(), ElementsAre("ui/main"));
    EXPECT_EQ(AbLoader::GetBundlePath("vesk", "UI/Main"), (dir / "data").string() + "/upd/vesk/res/ui/main");
    // This path takes no module and joins the package and the inner path with "!assets".
    EXPECT_EQ(AbLoader::GetStreamAssetsBundlePath("UI/Main"), (dir / "package").string() + "!assets/res/ui/main");
}

TEST_F(AbLoaderTest, DependenciesLoadFirstAndUnloadWithTheBundle) {
    // The bundle.json entries build a chain, ui to common to base. As ui names only common, base
    // is reached through it.
    Bundles({{"base/Base.txt", "base"},
             {"common/Common.txt", "common"},
             {"common/bundle.json", R"({"dependencies": ["base"]})"},
             {"ui/Ui.txt", "ui"},
             {"ui/bundle.json", R"({"dependencies": ["common"]})"}},
            "vesk");
    AbLoader::Init();
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("vesk", "ui")), "ui");
    EXPECT_THAT(AbLoader::GetAllABList(), UnorderedElementsAre("base", "common", "ui"));
    // No reference counting: the dependencies go with the bundle.
    AbLoader::UnLoadAB("vesk", "ui", true);
    EXPECT_TRUE(AbLoader::GetAllABList().empty());
}

TEST_F(AbLoaderTest, CacheIsSharedAcrossModules) {
    Bundles({{"common/C.txt", "first module's"}}, "m1");
    Bundles({{"common/C.txt", "second module's"}}, "m2");
    AbLoader::Init();
    // The two modules are registered by hand before anything is loaded from them.
    AbLoader::LoadAssetBundleAsMainFest("m1", "res");
    AbLoader::LoadAssetBundleAsMainFest("m2", "res");
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("m1", "common")), "first module's");
    // m1 has already put "common" into the cache, and the key holds no module, so m2 is given the
    // first module's bundle.
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("m2", "common")), "first module's");
}

TEST_F(AbLoaderTest, FallbackToOtherModulesSkipsCurrentModule) {
    Bundles({{"own/O.txt", "vesk's own"}}, "vesk");
    Bundles({{"extra/E.txt", "from m2"}}, "m2");
    Bundles({{"cur/C.txt", "from m3"}}, "m3");
    AbLoader::Init();
    AbLoader::LoadAssetBundleAsMainFest("m2", "res");
    AbLoader::LoadAssetBundleAsMainFest("m3", "res");
    AbLoader::SetCurrentModule("m3");
    // vesk's own manifest lacks "extra", so the other registered modules are searched and m2 has
    // it.
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("vesk", "extra")), "from m2");
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("vesk", "EXTRA")), "from m2");
    // "cur" exists only in m3, the current module, which the search leaves out. This is asked
    // before m3 itself loads it, so the shared cache cannot supply an answer.
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("vesk", "cur"), nullptr);
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("m3", "cur")), "from m3");
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("nowhere", "missing"), nullptr);
}

TEST_F(AbLoaderTest, ModuleLessLoadUsesCurrentModulesManifest) {
    Bundles({{"a/A.txt", "module-less a"}, {"b/B.txt", "b"}, {"a/bundle.json", R"({"dependencies": ["b"]})"}}, std::nullopt);
    AbLoader::Init();
    ASSERT_EQ(AbLoader::CurrentModule(), "default");
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("a")), "module-less a");
    EXPECT_THAT(AbLoader::GetAllABList(), UnorderedElementsAre("a", "b"));
    AbLoader::SetCurrentModule("ghost");
    // "a" is still in the cache here, yet the load fails: without a manifest for the current
    // module the cache does not help.
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("a"), nullptr);
    EXPECT_TRUE(Logged("LoadFromBundleImmediate manifest is null module= ghost  namea"));
}

TEST_F(AbLoaderTest, UnloadingKeepsOrDestroysLoadedObjects) {
    Bundles({{"a/A.txt", "a"}, {"b/B.txt", "b"}}, "vesk");
    AbLoader::Init();
    // The handles are kept across the unloading below, so destroyed() can still be asked
    // afterwards.
    auto a = AbLoader::LoadFromBundleImmediate("vesk", "a");
    auto b = AbLoader::LoadFromBundleImmediate("vesk", "b");
    ASSERT_TRUE(a && b);
    // The list form never destroys, whatever is asked.
    AbLoader::UnLoadAB("vesk", std::vector<std::string>{"a", "b"}, true);
    EXPECT_FALSE(a->destroyed());
    EXPECT_FALSE(b->destroyed());
    EXPECT_TRUE(AbLoader::GetAllABList().empty());

    auto a2 = AbLoader::LoadFromBundleImmediate("vesk", "a");
    ASSERT_NE(a2, nullptr);
    EXPECT_NE(a2.get(), a.get());  // opened again, a fresh object
    AbLoader::UnLoadAllAB(true);
    // With true, UnLoadAllAB destroys the objects of the bundles still open, here just the second
    // copy of a.
    EXPECT_TRUE(a2->destroyed());
    EXPECT_FALSE(a->destroyed());  // its bundle was already gone
    EXPECT_TRUE(AbLoader::GetAllABList().empty());
    EXPECT_TRUE(Logged("UnLoadAllAB key a"));
    EXPECT_TRUE(Logged("UnLoadAllAB value a (AssetBundle)"));

    // A module without a manifest is only logged; the call does not throw.
    AbLoader::UnLoadAB("ghost", "a", false);
    EXPECT_TRUE(Logged("LoadFromBundleImmediate manifest is null ghost"));
}

TEST_F(AbLoaderTest, EmptyManifestRegistersButFindsNothing) {
    // A manifest bundle whose first asset is not a manifest.
    Put(dir / "package/assets/vesk/res/res", engine::WriteStoredZip({{"NotAManifest.txt", "x"}}));
    Bundles({{"a/A.txt", "a"}}, "m2");
    AbLoader::Init();
    const auto* vesk = AbLoader::FindManifest("vesk");
    // The entry itself exists while the manifest inside it is null, so callers have to check both.
    ASSERT_NE(vesk, nullptr);
    EXPECT_EQ(vesk->second, nullptr);
    // A null manifest is still enough to make vesk the current module.
    EXPECT_EQ(AbLoader::CurrentModule(), "vesk");
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("vesk", "a"), nullptr);
    // A later registration replaces it in place.
    AbLoader::LoadAssetBundleAsMainFest("m2", "res");
    // The request that gave null a moment ago succeeds now that m2's manifest is registered.
    EXPECT_EQ(Text(AbLoader::LoadFromBundleImmediate("vesk", "a")), "a");
    EXPECT_EQ(AbLoader::RegisteredManifests().front().first, "vesk");
}

TEST_F(AbLoaderTest, LoadInstantiatesOnlyTemplates) {
    Bundles({{"panel/Panel.template.json", R"({"name": "Panel", "children": [{"name": "Child"}]})"}, {"t/T.txt", "t"}}, "vesk");
    AbLoader::Init();
    auto* first = AbLoader::load("vesk", "panel");
    auto* second = AbLoader::load("vesk", "panel");
    ASSERT_TRUE(first && second);
    // Every load makes a new object from the template, even though the bundle is already open.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->name(), "Panel");
    EXPECT_NE(first->Find("Child"), nullptr);
    // Bundle "t" exists, but its text asset is no template, so there is nothing to instantiate.
    EXPECT_EQ(AbLoader::load("vesk", "t"), nullptr);
}

TEST_F(AbLoaderTest, PackageZipIsReadInPlace) {
    Bundles({{"big/Big.bytes", std::string(100000, 'x')}}, "vesk");
    // Pack the package folder into a zip of stored entries.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir / "package")) {
        // Entry names are relative to the package folder and use forward slashes, so they keep the
        // assets/vesk/res layout inside the zip.
        if (e.is_regular_file()) entries.emplace_back(fs::relative(e.path(), dir / "package").generic_string(), Read(e.path()));
    }
    // The directory walk has no fixed order; sorting gives the same archive on every run.
    std::sort(entries.begin(), entries.end());
    Put(dir / "app.zip", engine::WriteStoredZip(entries));
    // Switched before Init, so the manifest is read from the zip as well.
    engine::Application::SetPackagePath(dir / "app.zip");
    AbLoader::Init();
    auto asset = AbLoader::LoadFromBundleImmediate("vesk", "big");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(Text(asset).size(), 100000u);
    auto bundles = engine::AssetBundle::GetAllLoadedAssetBundles();
    // Only "big" is left open; the bundle that held the manifest is not among the loaded ones.
    ASSERT_EQ(bundles.size(), 1u);
    // The bundle looks into the zip's bytes instead of holding a copy. That works because the
    // entries are stored uncompressed.
    EXPECT_FALSE(bundles[0]->ownsBytes());
}

TEST_F(AbLoaderTest, NamesCannotLeaveTheResFolder) {
    Bundles({{"a/A.txt", "a"}}, "vesk");
    // A readable bundle one level above vesk's res folder, just where "../secret" would lead from
    // there.
    Put(dir / "data/upd/vesk/secret", engine::WriteStoredZip({{"S.txt", "outside"}}));
    AbLoader::Init();
    AbLoader::RegisterManifest("probe", std::make_shared<engine::BundleManifest>(
                                                  "m", std::vector<std::pair<std::string, std::vector<std::string>>>{{"../secret", {}}}));
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("vesk", "../secret"), nullptr);
    EXPECT_EQ(AbLoader::LoadFromBundleImmediate("probe", "../secret"), nullptr);
}

}  // namespace
}  // namespace ardel
