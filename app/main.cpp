#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "app/command.h"
#include "script/register.h"

#ifndef ARDEL_VERSION
#define ARDEL_VERSION "unknown"
#endif

namespace {

struct CommandEntry {
    const char* name;  // the name its AddXxxCommand gives the subcommand
    ardel::app::AddCommand add;
};

// Every subcommand, in the order `ardel --help` lists them.
constexpr CommandEntry kCommands[] = {
    {"new", ardel::app::AddNewCommand},         {"run", ardel::app::AddRunCommand},
    {"check", ardel::app::AddCheckCommand},     {"lua", ardel::app::AddLuaCommand},
    {"build", ardel::app::AddBuildCommand},     {"encrypt", ardel::app::AddEncryptCommand},
    {"decrypt", ardel::app::AddDecryptCommand}, {"encrypt-json", ardel::app::AddEncryptJsonCommand},
    {"bundle", ardel::app::AddBundleCommand},   {"zip", ardel::app::AddZipCommand},
    {"unzip", ardel::app::AddUnzipCommand},     {"svga", ardel::app::AddSvgaCommand},
    {"gif", ardel::app::AddGifCommand},         {"api", ardel::app::AddApiCommand},
};

const CommandEntry* FindCommand(const char* word) {
    for (const auto& c : kCommands) {
        if (std::strcmp(c.name, word) == 0) return &c;
    }
    return nullptr;
}

// The commands to set up for this command line: only the one it names, since
// setting up every command's options was a good part of a short run's start;
// all of them for the program's own options (--help) and for a line that
// names a second command anywhere (where the parser may take it for one).
std::vector<const CommandEntry*> CommandsFor(int argc, char** argv) {
    std::vector<const CommandEntry*> all;
    for (const auto& c : kCommands) all.push_back(&c);
    const CommandEntry* named = argc >= 2 ? FindCommand(argv[1]) : nullptr;
    if (!named) return all;
    for (int i = 2; i < argc; ++i) {
        if (FindCommand(argv[i])) return all;
    }
    return {named};
}

int UsageFailure(const std::string& message) {
    std::fflush(stdout);  // what the command printed before comes first
    std::fprintf(stderr, "ardel: %s\n", message.c_str());
    return 2;
}

// CLI11's texts start with a capital and some end with a full stop; ardel's
// one-line errors read "ardel: lower-case text".
std::string Plain(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1]))) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ardel::app;
    // Named, so that usage lines say "ardel", not the path the program was started by.
    CLI::App cli{"ardel " ARDEL_VERSION ": runs and packs Lua game content", "ardel"};
    cli.set_help_all_flag("--help-all", "Show help for every command");
    cli.set_version_flag("--version", "ardel " ARDEL_VERSION);
    cli.footer("Run 'ardel COMMAND --help' for a command's options.");

    std::vector<std::pair<CLI::App*, std::function<int()>>> runners;
    for (const CommandEntry* command : CommandsFor(argc, argv)) {
        auto before = cli.get_subcommands({});
        auto run = command->add(cli);
        auto after = cli.get_subcommands({});
        for (auto* sub : after) {
            if (std::find(before.begin(), before.end(), sub) == before.end()) {
                runners.emplace_back(sub, std::move(run));
                break;
            }
        }
    }

    if (argc < 2) return UsageFailure("give a command (ardel --help lists them)");
    const std::string first = argv[1];
    if (!first.starts_with("-")) {
        bool known = std::any_of(runners.begin(), runners.end(),
                                 [&](const auto& r) { return r.first->get_name() == first; });
        if (!known) return UsageFailure("unknown command '" + first + "' (ardel --help lists the commands)");
    }
    int parsed = first == "lua" ? SplitLuaArguments(argc, argv) : argc;

    try {
        cli.parse(parsed, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageFailure(Plain(e.what()));
    } catch (const UsageError& e) {
        return UsageFailure(e.what());  // an option's value, read as the line is parsed
    }

    ardel::RegisterClassesOnDemand();
    for (auto& [sub, run] : runners) {
        if (sub->parsed()) {
            try {
                return run();
            } catch (const UsageError& e) {
                return UsageFailure(e.what());
            } catch (const std::exception& e) {
                std::fflush(stdout);
                std::fprintf(stderr, "ardel: %s\n", e.what());
                return 1;
            }
        }
    }
    return UsageFailure("give a command (ardel --help lists them)");
}
