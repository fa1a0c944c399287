// ardel bundle build / list: asset bundles from a source folder, and what a
// bundle holds.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/command.h"
#include "content/bundle_builder.h"

namespace ardel::app {
namespace {

struct BundleOptions {
    std::string src, out, module, file;
};

int Build(const BundleOptions& o) {
    std::optional<std::string> module;
    if (!o.module.empty()) module = o.module;
    std::vector<bundle_tool::BuiltBundle> built;
    try {
        built = bundle_tool::Build(o.src, o.out, module);
    } catch (const bundle_tool::BuildError& e) {
        throw UsageError(std::string(e.what()) + " (nothing written)");
    }
    for (const auto& b : built) {
        std::printf("%s: %zu asset%s", b.name.c_str(), b.assets, b.assets == 1 ? "" : "s");
        for (std::size_t i = 0; i < b.dependencies.size(); ++i) {
            std::printf("%s%s", i == 0 ? ", depends on " : ", ", b.dependencies[i].c_str());
        }
        std::printf("\n");
    }
    std::printf("wrote %zu bundle%s and the manifest \"res\" for %s\n", built.size(), built.size() == 1 ? "" : "s",
                module ? ("module " + *module).c_str() : "the module-less set");
    return 0;
}

int List(const BundleOptions& o) {
    try {
        std::fputs(bundle_tool::List(o.file).c_str(), stdout);
    } catch (const bundle_tool::BuildError& e) {
        throw UsageError(e.what());
    }
    return 0;
}

}  // namespace

std::function<int()> AddBundleCommand(CLI::App& parent) {
    auto o = std::make_shared<BundleOptions>();
    auto* cmd = parent.add_subcommand("bundle", "Build asset bundles from a source folder, or list a bundle");
    cmd->require_subcommand(1);
    auto* build = cmd->add_subcommand("build", "Build one bundle per folder of SRC, and the manifest, under OUT");
    build->add_option("SRC", o->src, "Source folder: one folder per bundle; an optional bundle.json lists dependencies")
        ->required();
    build->add_option("OUT", o->out, "Output folder: OUT/MODULE/res/... (OUT/res/... without --module)")->required();
    build->add_option("--module", o->module, "Module name (the main module is \"vesk\"); without it, the module-less set");
    build->footer("The same input gives byte-identical output. On any error nothing is written.");
    auto* list = cmd->add_subcommand("list", "List a bundle's assets (kind, size) or a manifest's bundles");
    list->add_option("FILE", o->file, "A bundle file")->required();
    return [o, build] { return build->parsed() ? Build(*o) : List(*o); };
}

}  // namespace ardel::app
