#pragma once
// Each ardel subcommand lives in its own app/cmd_*.cpp and has one entry
// point, `AddXxxCommand(parent)`: it adds the subcommand to the parent, keeps
// its options, and returns the function that runs it and gives the exit code.
// main() calls them from one explicit list (kCommands in app/main.cpp), in
// the order `ardel --help` shows; no static object registers anything.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ardel::app {

// Thrown by a command for bad input: printed as one "ardel: ..." line, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using AddCommand = std::function<int()> (*)(CLI::App& parent);

std::function<int()> AddNewCommand(CLI::App& parent);
std::function<int()> AddRunCommand(CLI::App& parent);
std::function<int()> AddCheckCommand(CLI::App& parent);
std::function<int()> AddLuaCommand(CLI::App& parent);
std::function<int()> AddBuildCommand(CLI::App& parent);
std::function<int()> AddEncryptCommand(CLI::App& parent);
std::function<int()> AddDecryptCommand(CLI::App& parent);
std::function<int()> AddEncryptJsonCommand(CLI::App& parent);
std::function<int()> AddBundleCommand(CLI::App& parent);
std::function<int()> AddZipCommand(CLI::App& parent);
std::function<int()> AddUnzipCommand(CLI::App& parent);
std::function<int()> AddSvgaCommand(CLI::App& parent);
std::function<int()> AddGifCommand(CLI::App& parent);
std::function<int()> AddApiCommand(CLI::App& parent);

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
