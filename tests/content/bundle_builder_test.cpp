// The bundle builder and `ardel bundle`: layout and dependency order,
// byte-identical rebuilds, errors that name the culprit and write nothing,
// whole replacement of the output, and a failed write (forced by a file size
// limit) that leaves the old output. Some cases run the built ardel program.
#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "content_fixture.h"
#include "content/zip_utility.h"
#include "engine/assets/asset_kinds.h"
#include "engine/assets/zip_view.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ContentFixture;

// Each case writes a source tree, builds it either in process or through the ardel program, and
// then judges the result by the files on disk, by the listing, or by loading a bundle back.
// Comparing whole trees, bytes included, is what lets the cases claim that nothing was written or
// that nothing changed. Cases about exit codes, printed messages and system limits go through a
// shell.
class BundleBuilderTest : public ContentFixture {
public:
    // The folder is the same on each call and is emptied first, so a path returned earlier then
    // refers to the new tree. Several cases rebuild from their old `src` this way.
    fs::path Src(const std::map<std::string, std::string>& files) {
        fs::path src = dir / "src";
        fs::remove_all(src);
        for (const auto& [rel, bytes] : files) Put(src / rel, bytes);
        return src;
    }
    // Every file under root, hidden ones included, with its bytes.
    static std::map<std::string, std::string> Tree(const fs::path& root) {
        // The map sorts by path, so expected lists must be in that order. Empty folders do not
        // show up.
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = Read(e.path());
        }
        return out;
    }
    // `prefix` runs before the program in the same shell (limits, traps).
    static std::pair<int, std::string> Ardel(const std::string& args, const std::string& prefix = "") {
        // Standard error is merged into the pipe, so messages and normal output arrive in one
        // string.
        std::string cmd = prefix + std::string(ARDEL_BINARY_DIR) + "/bin/ardel " + args + " 2>&1";
        // The code stays -1 if the shell can't be started, and line by line reading of the result
        // must allow for that.
        std::pair<int, std::string> r{-1, {}};
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe) return r;
        std::array<char, 4096> buf{};
        std::size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.second.append(buf.data(), n);
        // The pipe has been read to its end by now; waiting first could hang, with the program
        // blocked on a full pipe. A program ended by a signal gives -1, which also passes a check
        // for "not zero".
        int status = pclose(pipe);
        r.first = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

TEST_F(BundleBuilderTest, LayoutOrderAndCompleteDependencies) {
    // The dependency "BASE" finds the folder Base because bundle names are lower-cased. The
    // bundle.json files describe bundles and are not packed as assets.
    auto src = Src({{"Base/b.txt", "b"},
                    {"Base/A.txt", "a"},
                    {"mid/M.txt", "m"},
                    {"mid/bundle.json", R"({"dependencies": ["BASE"]})"},
                    {"ui/Top/T.template.json", R"({"name": "T"})"},
                    {"ui/Top/bundle.json", R"({"dependencies": ["mid"]})"}});
    auto built = bundle_tool::Build(src, dir / "out", "vesk");
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(built[2].name, "ui/top");
    // ui/top names only mid; base is added through mid and comes before it, as mid needs it.
    EXPECT_THAT(built[2].dependencies, ::testing::ElementsAre("base", "mid"));
    // The entry res/res is the manifest, which sits beside the bundles it describes.
    EXPECT_THAT(Tree(dir / "out"), ::testing::ElementsAre(::testing::Key("vesk/res/base"), ::testing::Key("vesk/res/mid"),
                                                          ::testing::Key("vesk/res/res"), ::testing::Key("vesk/res/ui/top")));
    auto base = engine::AssetBundle::LoadFromFile(dir / "out/vesk/res/base");
    ASSERT_NE(base, nullptr);
    EXPECT_THAT(base->GetAllAssetNames(), ::testing::ElementsAre("A", "b"));  // name order, case kept

    // Without a module name the module folder is left out, and res lies directly under the output.
    bundle_tool::Build(src, dir / "flat", std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(dir / "flat/res/res"));
    EXPECT_TRUE(fs::is_regular_file(dir / "flat/res/ui/top"));
}

TEST_F(BundleBuilderTest, SameInputGivesByteIdenticalOutput) {
    // The length is given because the literal starts with a zero byte and would otherwise make an
    // empty string.
    auto src = Src({{"a/x.txt", "x"}, {"a/y.bytes", std::string("\0\1\2", 3)}, {"b/z.txt", "z"}, {"b/bundle.json", R"({"dependencies": ["a"]})"}});
    bundle_tool::Build(src, dir / "one", "m");
    // Other file times and a rebuilt source tree must not change a byte.
    Src({{"b/bundle.json", R"({"dependencies": ["a"]})"}, {"b/z.txt", "z"}, {"a/y.bytes", std::string("\0\1\2", 3)}, {"a/x.txt", "x"}});
    // The path in `src` is still right, since the tree was rebuilt in the same place.
    bundle_tool::Build(src, dir / "two", "m");
    EXPECT_EQ(Tree(dir / "one"), Tree(dir / "two"));
}

TEST_F(BundleBuilderTest, ErrorsNameTheCulpritAndWriteNothing) {
    // `message` needs to be only a part of the error text.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* message;
    };
    // Some cases follow from the layout. An asset's name drops the file ending, so logo.png and
    // logo.txt collide. A bundle is written as a file at its own path, so 'ui' can't also be the
    // folder that holds 'ui/main'. The case clash needs a file system that keeps Ui and ui apart.
    const Case cases[] = {
        {"cycle",
         {{"a/A.txt", "a"}, {"a/bundle.json", R"({"dependencies": ["b"]})"}, {"b/B.txt", "b"}, {"b/bundle.json", R"({"dependencies": ["a"]})"}},
         "dependency cycle: a -> b -> a"},
        {"self", {{"a/A.txt", "a"}, {"a/bundle.json", R"({"dependencies": ["a"]})"}}, "dependency cycle: a -> a"},
        {"unknown dependency", {{"a/A.txt", "a"}, {"a/bundle.json", R"({"dependencies": ["ghost"]})"}},
         "bundle 'a' depends on unknown bundle 'ghost'"},
        {"unknown kind", {{"a/A.txt", "a"}, {"a/tool.exe", "MZ"}}, "file of unknown kind: "},
        {"same asset name", {{"a/logo.png", "p"}, {"a/logo.txt", "t"}}, "two assets named 'logo'"},
        {"case clash", {{"Ui/A.txt", "a"}, {"ui/B.txt", "b"}}, "both make bundle 'ui'"},
        {"bundle inside bundle", {{"ui/A.txt", "a"}, {"ui/main/B.txt", "b"}}, "bundle 'ui' is also the folder of bundle 'ui/main'"},
        {"reserved name", {{"res/A.txt", "a"}}, "bundle name 'res' is the manifest's"},
        {"malformed description", {{"a/P.template.json", "{oops"}}, "P.template.json"},
        {"file at the top", {{"loose.txt", "x"}, {"a/A.txt", "a"}}, "file outside any bundle folder"},
        {"misspelt key", {{"a/A.txt", "a"}, {"b/B.txt", "b"}, {"b/bundle.json", R"({"deps": ["a"]})"}},
         "b/bundle.json: unknown key \"deps\""},
        {"description not an object", {{"a/A.txt", "a"}, {"a/bundle.json", R"(["b"])"}}, "a/bundle.json: expected a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto src = Src(c.files);
        // The message has to be inspected, hence the catch. An exception of another type is not
        // caught here and fails the test.
        try {
            bundle_tool::Build(src, dir / "out", "vesk");
            ADD_FAILURE() << "no error";
        } catch (const bundle_tool::BuildError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        // The cases share one output folder that none may create, so it must be absent after each
        // of them.
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    EXPECT_THROW(bundle_tool::Build(dir / "missing", dir / "out", "vesk"), bundle_tool::BuildError);
    // Such a module name would lead out of the output folder, so it is refused even though the
    // source is good.
    EXPECT_THROW(bundle_tool::Build(Src({{"a/A.txt", "a"}}), dir / "out", "../up"), bundle_tool::BuildError);
}

// Which files must be JSON objects comes from their kinds, a kind added at
// run time included.
TEST_F(BundleBuilderTest, DescriptionsTheirKindsNameAreCheckedAsJsonObjects) {
    const auto probe = static_cast<engine::AssetKind>(1000);
    // The registration outlives the test, so a repeat in the same process must not add the kind a
    // second time.
    if (!engine::AssetKinds::Find(probe)) {
        // Of the two endings only .probe.json carries the flag that demands a JSON object, so the
        // same bytes fail under one ending and pass under the other.
        engine::AssetKinds::Register({probe, "probe", {{".probe.json", true}, {".probe"}},
                                      [](std::string name, std::string_view bytes, const engine::AssetResolver&,
                                         std::string_view) -> std::shared_ptr<engine::Asset> {
                                          return std::make_shared<engine::TextAsset>(std::move(name), std::string(bytes));
                                      }});
    }
    // The content "[1]" is valid JSON but an array, so a mere syntax check would let it through.
    for (const char* file : {"a/S.sprite.json", "a/C.controller.json", "a/P.probe.json"}) {
        SCOPED_TRACE(file);
        try {
            bundle_tool::Build(Src({{file, "[1]"}}), dir / "out", "vesk");
            ADD_FAILURE() << "no error";
        } catch (const bundle_tool::BuildError& e) {
            EXPECT_THAT(e.what(), HasSubstr("expected a JSON object"));
        }
    }
    // Plain files of JSON-looking endings are packed as they are.
    auto built = bundle_tool::Build(Src({{"a/T.json", "[1]"}, {"a/F.font.json", "[1]"}, {"a/P.probe", "[1]"}}), dir / "out", "vesk");
    // All three files belong to bundle 'a', so a count of 3 shows that none was dropped. Searching
    // avoids relying on the bundle's position in the result.
    EXPECT_TRUE(std::any_of(built.begin(), built.end(), [](const bundle_tool::BuiltBundle& b) { return b.assets == 3; }));
}

TEST_F(BundleBuilderTest, RebuildReplacesTheOutputWhole) {
    // Bundles that are gone from the source go from the output too, and a
    // bundle that became a folder of bundles is no obstacle.
    bundle_tool::Build(Src({{"a/A.txt", "old a"}, {"gone/G.txt", "g"}, {"ui/U.txt", "u"}}), dir / "out", "vesk");
    // Here ui changes from a file in the output to a folder, which writing over the old output in
    // place could not manage.
    bundle_tool::Build(Src({{"a/A.txt", "new a"}, {"ui/main/M.txt", "m"}}), dir / "out", "vesk");
    EXPECT_THAT(Tree(dir / "out"), ::testing::ElementsAre(::testing::Key("vesk/res/a"), ::testing::Key("vesk/res/res"),
                                                          ::testing::Key("vesk/res/ui/main")));
    // The manifest must forget 'gone' and 'ui' too, not just their files.
    EXPECT_EQ(bundle_tool::List(dir / "out/vesk/res/res"), "manifest: 2 bundles\n  a\n  ui/main\n");
    auto a = engine::AssetBundle::LoadFromFile(dir / "out/vesk/res/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Text(a->LoadAsset("A")), "new a");
    a->Unload(true);

    // Another module's output in the same OUT is not touched.
    bundle_tool::Build(Src({{"x/X.txt", "x"}}), dir / "out", "other");
    // Replacement covers one module's folder and not the whole output folder.
    EXPECT_TRUE(fs::is_regular_file(dir / "out/vesk/res/a"));
    EXPECT_TRUE(fs::is_regular_file(dir / "out/other/res/x"));
}

TEST_F(BundleBuilderTest, FailedWriteLeavesTheOldOutput) {
    auto src = Src({{"a/A.txt", "old a"}, {"b/B.txt", "old b"}});
    // The first build uses the same program and arguments as the failing one, so only the source
    // and the limit differ.
    ASSERT_EQ(Ardel("bundle build " + src.string() + " " + (dir / "out").string() + " --module vesk").first, 0);
    const auto before = Tree(dir / "out");

    // The second bundle cannot be written (the file size limit stops it half
    // way, after the first one was written).
    Src({{"a/A.txt", "new a"}, {"b/B.bytes", std::string(1 << 20, 'b')}});
    // The limit is 64 blocks, far less than the 1 MiB in B.bytes whether a block is 512 or 1024
    // bytes. Going over it normally kills the process with SIGXFSZ; the empty trap ignores that
    // signal, and an ignored signal stays ignored across exec. The write then fails with an error
    // the program can report and clean up after.
    auto [code, out] = Ardel("bundle build " + src.string() + " " + (dir / "out").string() + " --module vesk",
                             "trap '' XFSZ; ulimit -f 64; exec ");
    EXPECT_NE(code, 0);
    // The exit code alone would not tell a reported failure from a crash; these texts do.
    EXPECT_THAT(out, HasSubstr("cannot write"));
    EXPECT_THAT(out, HasSubstr("(nothing written)"));
    EXPECT_EQ(Tree(dir / "out"), before);  // no temporary folder left either

    // A file where the output folder must go: refused, and nothing else created.
    Put(dir / "flat/res", "a file");
    // Without a module the folder to create is flat/res, and a file already has that name.
    EXPECT_THROW(bundle_tool::Build(src, dir / "flat", std::nullopt), bundle_tool::BuildError);
    EXPECT_EQ(Tree(dir / "flat"), (std::map<std::string, std::string>{{"res", "a file"}}));
    // The same with a module, where the obstacle is one level higher, at the module's own folder.
    Put(dir / "blocked/m", "a file");
    EXPECT_THROW(bundle_tool::Build(src, dir / "blocked", "m"), bundle_tool::BuildError);
    EXPECT_EQ(Tree(dir / "blocked"), (std::map<std::string, std::string>{{"m", "a file"}}));
}

TEST_F(BundleBuilderTest, ListShowsAssetsOrManifest) {
    auto src = Src({{"a/A.txt", "12345"}, {"a/B.template.json", "{}"}, {"b/C.txt", "c"}, {"b/bundle.json", R"({"dependencies": ["a"]})"}});
    bundle_tool::Build(src, dir / "out", "vesk");
    // The columns are index, kind, size in bytes and name: "12345" gives 5 and "{}" gives 2.
    EXPECT_EQ(bundle_tool::List(dir / "out/vesk/res/a"),
              "2 assets\n"
              "    0  text                5  A\n"
              "    1  template            2  B\n");
    EXPECT_EQ(bundle_tool::List(dir / "out/vesk/res/res"),
              "manifest: 2 bundles\n"
              "  a\n"
              "  b  <- a\n");
    Put(dir / "junk", "junk");
    // A file that is no archive is reported as a build error, not listed as empty.
    EXPECT_THROW(bundle_tool::List(dir / "junk"), bundle_tool::BuildError);
}

TEST_F(BundleBuilderTest, BundlesFromOtherZipToolsOpenToo) {
    // A deflated archive written by the zip tools is still a bundle.
    Put(dir / "in/Big.txt", std::string(5000, 'q'));
    Put(dir / "in/Small.txt", "s");
    // The archive is given full paths, yet the assets are found below by bare file name without
    // the ending.
    std::vector<std::string> files{(dir / "in/Big.txt").string(), (dir / "in/Small.txt").string()};
    ASSERT_TRUE(ZipUtility::Zip(&files, (dir / "deflated.zip").string(), "", nullptr));
    auto bundle = engine::AssetBundle::LoadFromFile(dir / "deflated.zip");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(Text(bundle->LoadAsset("Big")), std::string(5000, 'q'));
    EXPECT_EQ(Text(bundle->LoadAsset("Small")), "s");
}

TEST_F(BundleBuilderTest, CommandLine) {
    auto src = Src({{"ui/main/Panel.template.json", R"({"name": "Panel"})"}, {"common/T.txt", "t"},
                    {"ui/main/bundle.json", R"({"dependencies": ["common"]})"}});
    auto [code, out] = Ardel("bundle build " + src.string() + " " + (dir / "out").string() + " --module vesk");
    EXPECT_EQ(code, 0) << out;
    // Only the template counts as an asset; bundle.json next to it does not.
    EXPECT_THAT(out, HasSubstr("ui/main: 1 asset, depends on common"));
    std::tie(code, out) = Ardel("bundle list " + (dir / "out/vesk/res/res").string());
    EXPECT_EQ(code, 0);
    EXPECT_THAT(out, HasSubstr("ui/main  <- common"));

    // This adds to the existing tree without Src, which would have removed the other files.
    Put(src / "common/bundle.json", R"({"dependencies": ["nowhere"]})");
    std::tie(code, out) = Ardel("bundle build " + src.string() + " " + (dir / "out2").string());
    EXPECT_NE(code, 0);
    // The dependency error reaches the user with the note that the output is untouched, and the
    // next check confirms it.
    EXPECT_THAT(out, HasSubstr("unknown bundle 'nowhere' (nothing written)"));
    EXPECT_FALSE(fs::exists(dir / "out2"));
    std::tie(code, out) = Ardel("bundle list " + (dir / "none").string());
    EXPECT_NE(code, 0);
    EXPECT_THAT(out, HasSubstr("bundle not found"));
}

}  // namespace
}  // namespace ardel
