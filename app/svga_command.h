#pragma once
// `ardel svga ...`: the movie tools. Each tool is a subcommand of "svga"
// with an entry point of its own (as the top-level commands have), so a tool
// can live in a file of its own; AddSvgaCommand lists them.
#include <CLI/CLI.hpp>

#include <string>

#include "app/command.h"

namespace ardel::app {

std::function<int()> AddSvgaInfoTool(CLI::App& svga);
std::function<int()> AddSvgaRenderTool(CLI::App& svga);
std::function<int()> AddSvgaEncodeTool(CLI::App& svga);

// --max-inflated-bytes N: the reader's cap on one movie's inflated size.
void AddSvgaCapOption(CLI::App& sub, std::string& value);
// Applies it when given; throws UsageError for a value that is no whole
// number in the range the reader takes.
void ApplySvgaCap(const std::string& value);

}  // namespace ardel::app
