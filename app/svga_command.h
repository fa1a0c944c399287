#pragma once
// `ardel svga ...`: the movie tools. Each tool is a subcommand of "svga"
// registered with a static SvgaTool object (as the top-level commands are
// with Command), so a tool can live in a file of its own.
#include <CLI/CLI.hpp>

#include <string>

#include "app/command.h"

namespace ardel::app {

struct SvgaTool {
    // setup adds the tool's subcommand to "svga" and gives its run function.
    SvgaTool(int order, Command::Setup setup);
};

// --max-inflated-bytes N: the reader's cap on one movie's inflated size.
void AddSvgaCapOption(CLI::App& sub, std::string& value);
// Applies it when given; throws UsageError for a value that is no whole
// number in the range the reader takes.
void ApplySvgaCap(const std::string& value);

}  // namespace ardel::app
