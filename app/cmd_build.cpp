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
#include "app/content_build.h"
#include "app/script_check.h"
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
void WriteIfChanged(const fs::path& target, const std::vector<std::uint8_t>& bytes, BuildCounts& counts) {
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

// An output and the bytes it is to hold: a part of the build is worked out
// whole before any of it is written.
using Planned = std::vector<std::pair<fs::path, std::vector<std::uint8_t>>>;

BuildCounts WritePlanned(const Planned& planned, const fs::path& out, std::string_view ending, bool removeOrphans) {
    BuildCounts counts;
    std::set<fs::path> expected;
    for (const auto& [target, bytes] : planned) {
        expected.insert(target.lexically_normal());
        WriteIfChanged(target, bytes, counts);
    }
    // Outputs whose source is gone would still be loadable.
    if (removeOrphans) counts.removed = RemoveStale(out, ending, expected);
    return counts;
}

// Each script compiled first: one that does not compile is named with its
// file and line, and nothing is encrypted.
Planned PlanScripts(const fs::path& content, const fs::path& source) {
    const auto sources = LuaSources(source);
    std::size_t failed = 0;
    std::vector<std::vector<std::uint8_t>> texts;
    for (const auto& file : sources) {
        texts.push_back(encrypt_tools::ReadFile(file));
        const auto& text = texts.back();
        if (auto error = CompileError(file, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", error->c_str());
            ++failed;
        }
    }
    if (failed > 0) {
        throw UsageError(std::to_string(failed) + (failed == 1 ? " script does" : " scripts do") +
                         " not compile (nothing written)");
    }
    const xxtea::Key key = xxtea::MakeKey(ContentKeyText(content));
    const fs::path out = content / "Resources" / "LuaScripts";
    Planned planned;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        fs::path target = out / sources[i].lexically_relative(source);
        target += ".bytes";
        planned.emplace_back(target, xxtea::EncryptContainer(texts[i], key));
    }
    return planned;
}

constexpr std::string_view kMovieEnding = ".svga.txtpb";

std::vector<fs::path> MovieSources(const fs::path& source) {
    std::error_code ec;
    std::vector<fs::path> sources;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().filename().string().ends_with(kMovieEnding)) {
            sources.push_back(it->path());
        }
    }
    if (ec) throw std::runtime_error("cannot list " + source.string() + ": " + ec.message());
    std::sort(sources.begin(), sources.end());
    return sources;
}

// movies/a/b.svga.txtpb -> Resources/Movies/a/b.svga
fs::path MovieTarget(const fs::path& content, const fs::path& source, const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string stem = name.substr(0, name.size() - kMovieEnding.size());
    return (content / "Resources" / "Movies" / file.parent_path().lexically_relative(source) / (stem + ".svga"))
        .lexically_normal();
}

// Compiles each movies/a/b.svga.txtpb (a movie in protobuf text format, with
// the images of its folder movies/a/b/ named KEY.png) into
// Resources/Movies/a/b.svga, which scripts load as bytes.
Planned PlanMovies(const fs::path& content, const fs::path& source) {
    Planned planned;
    for (const auto& file : MovieSources(source)) {
        const std::string name = file.filename().string();
        const std::string stem = name.substr(0, name.size() - kMovieEnding.size());
        std::string bytes;
        try {
            const auto text = encrypt_tools::ReadFile(file);
            const auto movie = SvgaWriter::ParseText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                                     file.string(), file.parent_path() / stem);
            bytes = SvgaWriter::Encode(movie);
        } catch (const SvgaError& e) {
            throw UsageError(std::string(e.what()) + " (nothing written for it)");
        }
        planned.emplace_back(MovieTarget(content, source, file), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    return planned;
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

// The newest modification time of the files under `folder` (and of the
// folder's entries themselves: a removed file makes its folder newer).
fs::file_time_type Newest(const fs::path& folder) {
    std::error_code ec;
    auto newest = fs::last_write_time(folder, ec);
    if (ec) return fs::file_time_type::min();
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto t = it->last_write_time(ec);
        if (!ec && t > newest) newest = t;
    }
    return newest;
}

// The oldest modification time of the files under `folder`; min() when it
// has none, so that a source beats it.
fs::file_time_type OldestFile(const fs::path& folder) {
    std::error_code ec;
    auto oldest = fs::file_time_type::max();
    bool any = false;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const auto t = it->last_write_time(ec);
        if (!ec && t < oldest) oldest = t;
        any = true;
    }
    return any ? oldest : fs::file_time_type::min();
}

bool ScriptsStale(const fs::path& content) {
    const fs::path source = content / "scripts", out = content / "Resources" / "LuaScripts";
    std::error_code ec;
    for (const auto& file : LuaSources(source)) {
        fs::path target = out / file.lexically_relative(source);
        target += ".bytes";
        const auto built = fs::last_write_time(target, ec);
        if (ec || fs::last_write_time(file, ec) > built) return true;
    }
    return false;
}

bool MoviesStale(const fs::path& content) {
    const fs::path source = content / "movies";
    std::error_code ec;
    for (const auto& file : MovieSources(source)) {
        const auto built = fs::last_write_time(MovieTarget(content, source, file), ec);
        if (ec) return true;
        const std::string name = file.filename().string();
        const fs::path images = file.parent_path() / name.substr(0, name.size() - kMovieEnding.size());
        if (fs::last_write_time(file, ec) > built) return true;
        if (fs::is_directory(images, ec) && Newest(images) > built) return true;
    }
    return false;
}

}  // namespace

bool HasBuildSources(const fs::path& content) {
    std::error_code ec;
    return fs::is_directory(content / "scripts", ec) || fs::is_directory(content / "BundleSource", ec) ||
           fs::is_directory(content / "movies", ec);
}

BuildParts StaleParts(const fs::path& content, const std::string& module) {
    BuildParts stale;
    std::error_code ec;
    stale.scripts = fs::is_directory(content / "scripts", ec) && ScriptsStale(content);
    stale.movies = fs::is_directory(content / "movies", ec) && MoviesStale(content);
    const fs::path bundles = content / "BundleSource";
    stale.bundles = fs::is_directory(bundles, ec) &&
                    Newest(bundles) > OldestFile(content / "package" / "assets" / module / "res");
    return stale;
}

BuildReport BuildContent(const fs::path& content, const std::string& module, BuildParts parts, bool removeOrphans) {
    std::error_code ec;
    if (!fs::is_directory(content, ec)) throw UsageError("content folder '" + content.string() + "' does not exist");
    if (module.empty()) throw UsageError("--module must name a module");
    const fs::path scripts = content / "scripts";
    const fs::path bundleSource = content / "BundleSource";
    const fs::path movies = content / "movies";
    parts.scripts = parts.scripts && fs::is_directory(scripts, ec);
    parts.movies = parts.movies && fs::is_directory(movies, ec);
    parts.bundles = parts.bundles && fs::is_directory(bundleSource, ec);
    // Everything that can fail on the content's own account fails before
    // anything is written: scripts and movies are worked out in memory, the
    // bundles are built aside and swapped in whole.
    Planned plannedScripts, plannedMovies;
    if (parts.scripts) plannedScripts = PlanScripts(content, scripts);
    if (parts.movies) plannedMovies = PlanMovies(content, movies);
    BuildReport report;
    report.built = parts;
    if (parts.bundles) {
        auto [count, written] = BuildBundles(bundleSource, content / "package" / "assets", module);
        report.bundles = count;
        report.bundlesWritten = written;
    }
    if (parts.scripts) {
        report.scripts = WritePlanned(plannedScripts, content / "Resources" / "LuaScripts", ".lua.bytes", removeOrphans);
    }
    if (parts.movies) report.movies = WritePlanned(plannedMovies, content / "Resources" / "Movies", ".svga", removeOrphans);
    return report;
}

namespace {

int Build(const BuildOptions& opt) {
    const fs::path content = opt.content;
    std::error_code ec;
    if (!fs::is_directory(content, ec)) throw UsageError("content folder '" + opt.content + "' does not exist");
    if (opt.module.empty()) throw UsageError("--module must name a module");
    if (!HasBuildSources(content)) {
        throw UsageError(opt.content + " has none of scripts/, BundleSource/ and movies/: nothing to build");
    }
    const auto r = BuildContent(content, opt.module);
    if (r.built.scripts) {
        const auto& c = r.scripts;
        std::printf("scripts: %zu written, %zu unchanged, %zu removed in %s\n", c.written, c.unchanged, c.removed,
                    (content / "Resources" / "LuaScripts").c_str());
    }
    if (r.built.movies) {
        const auto& c = r.movies;
        std::printf("movies: %zu written, %zu unchanged, %zu removed in %s\n", c.written, c.unchanged, c.removed,
                    (content / "Resources" / "Movies").c_str());
    }
    if (r.built.bundles) {
        std::printf("bundles: %zu bundle%s and the manifest %s in %s\n", r.bundles, r.bundles == 1 ? "" : "s",
                    r.bundlesWritten ? "written" : "unchanged",
                    (content / "package" / "assets" / opt.module / "res").c_str());
    }
    return 0;
}

}  // namespace

std::function<int()> AddBuildCommand(CLI::App& cli) {
    auto opt = std::make_shared<BuildOptions>();
    auto* sub = cli.add_subcommand("build", "Prepare a content folder: encrypt its scripts and build its bundles");
    sub->add_option("CONTENT", opt->content, "Content folder (holds app.json, scripts/, BundleSource/, Resources/)")
        ->required();
    sub->add_option("--module", opt->module, "Module the bundles belong to (default \"vesk\", the main module)")
        ->type_name("NAME");
    sub->footer(
        "Each script is compiled first: one that does not compile is named with its file and line and "
        "nothing is written. scripts/a/b.lua is encrypted with the content's key (Resources/Config/hi.template.json) into "
        "Resources/LuaScripts/a/b.lua.bytes; encrypted scripts whose source is gone are removed. "
        "BundleSource/ is built as 'ardel bundle build' does into package/assets/MODULE/res/. Outputs whose "
        "movies/a/b.svga.txtpb (a movie in protobuf text format; images from movies/a/b/KEY.png) is "
        "compiled into Resources/Movies/a/b.svga. Outputs whose "
        "inputs did not change are left untouched, so running it again writes nothing.");
    return [opt] { return Build(*opt); };
}

}  // namespace ardel::app
