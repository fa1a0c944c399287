#pragma once
// Building a content folder (`ardel build`, and `ardel run` before it runs):
// scripts/ encrypted into Resources/LuaScripts/, movies/ compiled into
// Resources/Movies/, BundleSource/ built into package/assets/MODULE/res/.
#include <cstddef>
#include <filesystem>
#include <string>

namespace ardel::app {

struct BuildParts {
    bool scripts = true, movies = true, bundles = true;
    bool any() const { return scripts || movies || bundles; }
};

struct BuildCounts {
    std::size_t written = 0, unchanged = 0, removed = 0;
};

struct BuildReport {
    BuildParts built{false, false, false};  // the parts that had sources and were built
    BuildCounts scripts, movies;
    std::size_t bundles = 0;
    bool bundlesWritten = false;
};

// Whether the content has anything to build (scripts/, BundleSource/ or movies/).
bool HasBuildSources(const std::filesystem::path& content);

// The parts whose sources are newer than their outputs, or whose outputs are
// missing.
BuildParts StaleParts(const std::filesystem::path& content, const std::string& module = "vesk");

// Builds the parts asked for that have sources. Outputs whose bytes would
// not change are left untouched, files and times; with `removeOrphans`,
// scripts and movies whose source is gone are removed (ardel build does;
// the build before a run leaves them, as it never removes what it did not
// write this time). Content that does not
// build (a script that does not compile, a bad movie or bundle) throws
// UsageError, after printing each script's "FILE:LINE: message" to stderr,
// and nothing is written.
BuildReport BuildContent(const std::filesystem::path& content, const std::string& module = "vesk",
                         BuildParts parts = {}, bool removeOrphans = true);

}  // namespace ardel::app
