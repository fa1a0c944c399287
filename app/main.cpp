#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/command.h"
#include "script/register.h"

namespace ardel::app {

std::vector<CommandEntry>& Commands() {
    static std::vector<CommandEntry> commands;
    return commands;
}

Command::Command(int order, Setup setup) { Commands().push_back({order, std::move(setup)}); }

}  // namespace ardel::app

int main(int argc, char** argv) {
    using namespace ardel::app;
    CLI::App cli{"ardel: runs and packs Lua game content"};
    cli.require_subcommand(1);
    cli.set_help_all_flag("--help-all", "Show help for every command");

    auto& entries = Commands();
    std::sort(entries.begin(), entries.end(),
              [](const CommandEntry& a, const CommandEntry& b) { return a.order < b.order; });
    std::vector<std::pair<CLI::App*, std::function<int()>>> runners;
    for (auto& entry : entries) {
        auto before = cli.get_subcommands({});
        auto run = entry.setup(cli);
        auto after = cli.get_subcommands({});
        for (auto* sub : after) {
            if (std::find(before.begin(), before.end(), sub) == before.end()) {
                runners.emplace_back(sub, std::move(run));
                break;
            }
        }
    }

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }

    ardel::RegisterClasses();
    for (auto& [sub, run] : runners) {
        if (sub->parsed()) {
            try {
                return run();
            } catch (const UsageError& e) {
                std::fprintf(stderr, "ardel: %s\n", e.what());
                return 2;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "ardel: %s\n", e.what());
                return 1;
            }
        }
    }
    return 1;
}
