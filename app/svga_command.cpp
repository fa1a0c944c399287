#include "app/svga_command.h"

#include <memory>
#include <utility>
#include <vector>

namespace ardel::app {

namespace {
struct Child {
    CLI::App* app;
    std::function<int()> run;
};
struct Parent {
    CLI::App* cli = nullptr;
    CLI::App* app = nullptr;
    bool runnerGiven = false;
    std::vector<Child> children;
};
Parent& TheParent() {
    static Parent parent;
    return parent;
}
}  // namespace

CLI::App* AddSvgaSubcommand(CLI::App& cli, const std::string& name, const std::string& description,
                            std::function<int()> run) {
    Parent& p = TheParent();
    if (p.cli != &cli) {
        p = Parent{};
        p.cli = &cli;
    }
    if (!p.app) {
        p.app = cli.add_subcommand("svga", "Inspect and draw SVGA movies");
        p.app->require_subcommand(1);
    }
    CLI::App* sub = p.app->add_subcommand(name, description);
    p.children.push_back({sub, std::move(run)});
    return sub;
}

std::function<int()> SvgaParentRunner(CLI::App& cli) {
    Parent& p = TheParent();
    if (p.cli != &cli || p.runnerGiven) return {};
    p.runnerGiven = true;
    return [] {
        for (auto& child : TheParent().children) {
            if (child.app->parsed()) return child.run();
        }
        throw UsageError("give an svga command (ardel svga --help lists them)");
    };
}

}  // namespace ardel::app
