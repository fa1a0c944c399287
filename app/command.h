#pragma once
// Each ardel subcommand lives in its own app/cmd_*.cpp and registers itself
// with a static Command object; main() builds the command line from them.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ardel::app {

// Thrown by a command for bad input: printed as one "ardel: ..." line, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Command {
    // setup adds the subcommand to the parent and stores its options; the
    // returned function runs it and gives the exit code.
    using Setup = std::function<std::function<int()>(CLI::App& parent)>;
    Command(int order, Setup setup);
};

struct CommandEntry {
    int order;
    Command::Setup setup;
};
std::vector<CommandEntry>& Commands();

// An option whose text becomes a typed value while the command line is read:
// `parse` turns the text (or, for a repeatable option, all its texts) into
// `out` and throws UsageError for a bad one, which main reports as usual.
template <class Text, class T, class Parse>
CLI::Option* AddParsedOption(CLI::App& sub, const std::string& name, T& out, Parse parse, const std::string& help) {
    return sub.add_option_function<Text>(
        name, [&out, parse](const Text& text) { out = parse(text); }, help);
}

// For `ardel lua`: the words after FILE belong to the script, not to ardel.
// Keeps the whole command line for the script's `arg` and returns how many
// words the option parser should see.
int SplitLuaArguments(int argc, char** argv);

}  // namespace ardel::app
