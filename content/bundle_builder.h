#pragma once
// Building bundles from a source folder, and listing a bundle (the logic of
// `ardel bundle build` and `ardel bundle list`).
//
// SRC holds one folder per bundle: the folder's path under SRC, lower-cased,
// is the bundle's name, the files in it are its assets in name order, and an
// optional bundle.json {"dependencies": ["other/bundle", ...]} lists the
// bundles it needs. The output is the content layout AbLoader reads:
// OUT/<module>/res/<bundle> (OUT/res/<bundle> without a module), with the
// manifest bundle "res" beside them.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ardel::bundle_tool {

class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BuiltBundle {
    std::string name;
    std::vector<std::string> dependencies;  // complete, dependencies before dependents
    std::size_t assets = 0;
    std::filesystem::path file;
};

// Builds every bundle and the manifest; writes nothing when anything is wrong
// (throws BuildError naming the folder, file or bundle).
std::vector<BuiltBundle> Build(const std::filesystem::path& src, const std::filesystem::path& out,
                               const std::optional<std::string>& module);

// A bundle's assets in order with kinds and sizes, or a manifest bundle's
// bundles and dependencies. Throws BuildError for a file that is not a bundle.
std::string List(const std::filesystem::path& file);

}  // namespace ardel::bundle_tool
