// ardel build CONTENT: prepares a content folder for running. Its plain
// scripts (scripts/a/b.lua) are encrypted with the content's key into
// Resources/LuaScripts/a/b.lua.bytes, and its bundle source folder
// (BundleSource/) is built into its app package (package/assets/MODULE/res/),
// and its movies in text form (movies/) into Resources/Movies/.
// Outputs whose inputs did not change are left untouched, files and times.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/content.h"
#include "content/bundle_builder.h"
#include "content/encrypt_tools.h"
#include "content/xxtea.h"
#include "engine/base/atomic_file.h"
#include "media/svga/svga_writer.h"

namespace ardel::app {
namespace {
namespace fs = std::filesystem;

struct BuildOptions {
    std::string content;
    std::string module = "vesk";
};

struct Counts {
    std::size_t written = 0, unchanged = 0, removed = 0;
};

bool SameBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != bytes.size()) return false;
    return encrypt_tools::ReadFile(file) == bytes;
}

// Removes the empty folders below `root` (not `root` itself).
void RemoveEmptyFolders(const fs::path& root) {
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) folders.push_back(it->path());
    }
    // Deepest first, so a folder whose sub-folders were all empty goes too.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
        if (fs::is_empty(*f, ec)) fs::remove(*f, ec);
    }
}

// Writes `bytes` to `target` unless it holds them already, and counts which.
void WriteIfChanged(const fs::path& target, const std::vector<std::uint8_t>& bytes, Counts& counts) {
    if (SameBytes(target, bytes)) {
        ++counts.unchanged;
        return;
    }
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + target.parent_path().string() + ": " + ec.message());
    encrypt_tools::ReplaceFile(target, bytes);
    ++counts.written;
}

// Removes the files under `out` ending in `ending` that the build did not
// write this time (their source is gone), then the folders left empty.
std::size_t RemoveStale(const fs::path& out, std::string_view ending, const std::set<fs::path>& expected) {
    std::error_code ec;
    if (!fs::is_directory(out, ec)) return 0;
    std::vector<fs::path> stale;
    for (fs::recursive_directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (it->is_regular_file(ec) && p.filename().string().ends_with(ending) && !expected.contains(p.lexically_normal())) {
            stale.push_back(p);
        }
    }
    for (const auto& p : stale) {
        if (!fs::remove(p, ec) || ec) throw std::runtime_error("cannot remove " + p.string() + ": " + ec.message());
    }
    RemoveEmptyFolders(out);
    return stale.size();
}

Counts BuildScripts(const fs::path& content, const fs::path& source) {
    const xxtea::Key key = xxtea::MakeKey(ContentKeyText(content));
    const fs::path out = content / "Resources" / "LuaScripts";
    Counts counts;
    std::set<fs::path> expected;
    std::error_code ec;
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".lua") sources.push_back(it->path());
    }
    if (ec) throw std::runtime_error("cannot list " + source.string() + ": " + ec.message());
    for (const auto& file : sources) {
        const fs::path rel = file.lexically_relative(source);
        fs::path target = out / rel;
        target += ".bytes";
        expected.insert(target.lexically_normal());
        WriteIfChanged(target, xxtea::EncryptContainer(encrypt_tools::ReadFile(file), key), counts);
    }
    // Encrypted scripts whose source is gone would still be loadable.
    counts.removed = RemoveStale(out, ".lua.bytes", expected);
    return counts;
}

// Compiles each movies/a/b.svga.txtpb (a movie in protobuf text format, with
// the images of its folder movies/a/b/ named KEY.png) into
// Resources/Movies/a/b.svga, which scripts load as bytes.
Counts BuildMovies(const fs::path& content, const fs::path& source) {
    const fs::path out = content / "Resources" / "Movies";
    constexpr std::string_view kEnding = ".svga.txtpb";
    Counts counts;
    std::set<fs::path> expected;
    std::error_code ec;
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().filename().string().ends_with(kEnding)) sources.push_back(it->path());
    }
    if (ec) throw std::runtime_error("cannot list " + source.string() + ": " + ec.message());
    std::sort(sources.begin(), sources.end());
    for (const auto& file : sources) {
        const std::string name = file.filename().string();
        const std::string stem = name.substr(0, name.size() - kEnding.size());
        const fs::path rel = file.parent_path().lexically_relative(source) / (stem + ".svga");
        const fs::path target = (out / rel).lexically_normal();
        expected.insert(target);
        std::string bytes;
        try {
            const auto text = encrypt_tools::ReadFile(file);
            const auto movie = SvgaWriter::ParseText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                                     file.string(), file.parent_path() / stem);
            bytes = SvgaWriter::Encode(movie);
        } catch (const SvgaError& e) {
            throw UsageError(std::string(e.what()) + " (nothing written for it)");
        }
        WriteIfChanged(target, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), counts);
    }
    counts.removed = RemoveStale(out, ".svga", expected);
    return counts;
}

// Whether two folder trees hold the same files with the same bytes.
bool SameTree(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (!fs::is_directory(a, ec) || !fs::is_directory(b, ec)) return false;
    auto files = [](const fs::path& root) {
        std::set<fs::path> out;
        std::error_code e;
        for (fs::recursive_directory_iterator it(root, e), end; !e && it != end; it.increment(e)) {
            if (it->is_regular_file(e)) out.insert(it->path().lexically_relative(root));
        }
        return out;
    };
    const auto fa = files(a);
    if (fa != files(b)) return false;
    for (const auto& rel : fa) {
        if (!SameBytes(b / rel, encrypt_tools::ReadFile(a / rel))) return false;
    }
    return true;
}

// Builds into a folder beside the package's assets, then either drops the
// result (nothing changed) or swaps it in for the module's res folder.
std::pair<std::size_t, bool> BuildBundles(const fs::path& source, const fs::path& assets, const std::string& module) {
    std::error_code ec;
    fs::create_directories(assets, ec);
    if (ec) throw std::runtime_error("cannot create " + assets.string() + ": " + ec.message());
    // A killed build's half-swapped res goes back, its leftovers go.
    engine::RepairInterruptedExchange(assets / module / "res");
    engine::RemoveStaleTemporariesOnce(assets / module);
    engine::RemoveStaleTemporariesOnce(assets.parent_path());
    const fs::path scratch = engine::TemporaryPathFor(assets.parent_path() / "build");
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } cleanup{scratch};
    std::vector<bundle_tool::BuiltBundle> built;
    try {
        built = bundle_tool::Build(source, scratch, module);
    } catch (const bundle_tool::BuildError& e) {
        throw UsageError(std::string(e.what()) + " (nothing written)");
    }
    const fs::path fresh = scratch / module / "res";
    const fs::path current = assets / module / "res";
    if (SameTree(fresh, current)) return {built.size(), false};
    fs::create_directories(current.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + current.parent_path().string() + ": " + ec.message());
    // One exchange: a kill at any point leaves a whole res (old or new).
    engine::ExchangePaths(fresh, current);
    return {built.size(), true};
}

int Build(const BuildOptions& opt) {
    const fs::path content = opt.content;
    std::error_code ec;
    if (!fs::is_directory(content, ec)) throw UsageError("content folder '" + opt.content + "' does not exist");
    if (opt.module.empty()) throw UsageError("--module must name a module");
    const fs::path scripts = content / "scripts";
    const fs::path bundleSource = content / "BundleSource";
    const fs::path movies = content / "movies";
    if (!fs::is_directory(scripts, ec) && !fs::is_directory(bundleSource, ec) && !fs::is_directory(movies, ec)) {
        throw UsageError(opt.content + " has none of scripts/, BundleSource/ and movies/: nothing to build");
    }
    if (fs::is_directory(scripts, ec)) {
        auto c = BuildScripts(content, scripts);
        std::printf("scripts: %zu written, %zu unchanged, %zu removed in %s\n", c.written, c.unchanged, c.removed,
                    (content / "Resources" / "LuaScripts").c_str());
    }
    if (fs::is_directory(movies, ec)) {
        auto c = BuildMovies(content, movies);
        std::printf("movies: %zu written, %zu unchanged, %zu removed in %s\n", c.written, c.unchanged, c.removed,
                    (content / "Resources" / "Movies").c_str());
    }
    if (fs::is_directory(bundleSource, ec)) {
        const fs::path assets = content / "package" / "assets";
        auto [count, written] = BuildBundles(bundleSource, assets, opt.module);
        std::printf("bundles: %zu bundle%s and the manifest %s in %s\n", count, count == 1 ? "" : "s",
                    written ? "written" : "unchanged", (assets / opt.module / "res").c_str());
    }
    return 0;
}

const Command kBuild(30, [](CLI::App& cli) {
    auto opt = std::make_shared<BuildOptions>();
    auto* sub = cli.add_subcommand("build", "Prepare a content folder: encrypt its scripts and build its bundles");
    sub->add_option("CONTENT", opt->content, "Content folder (holds app.json, scripts/, BundleSource/, Resources/)")
        ->required();
    sub->add_option("--module", opt->module, "Module the bundles belong to (default \"vesk\", the main module)")
        ->type_name("NAME");
    sub->footer(
        "scripts/a/b.lua is encrypted with the content's key (Resources/Config/hi.template.json) into "
        "Resources/LuaScripts/a/b.lua.bytes; encrypted scripts whose source is gone are removed. "
        "BundleSource/ is built as 'ardel bundle build' does into package/assets/MODULE/res/. Outputs whose "
        "movies/a/b.svga.txtpb (a movie in protobuf text format; images from movies/a/b/KEY.png) is "
        "compiled into Resources/Movies/a/b.svga. Outputs whose "
        "inputs did not change are left untouched, so running it again writes nothing.");
    return [opt] { return Build(*opt); };
});

}  // namespace
}  // namespace ardel::app
