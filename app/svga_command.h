#pragma once
// The `ardel svga ...` subcommands live in files of their own and hang under
// one "svga" parent. main() keeps one runner per top-level command, so the
// runner of the parent is the one returned by whichever file made it: it
// runs the subcommand that was parsed.
//
//   const Command kInfo(60, [](CLI::App& cli) {
//       auto* info = AddSvgaSubcommand(cli, "info", "...", [opts] { return Info(*opts); });
//       ...options on info...
//       return SvgaParentRunner(cli);
//   });
#include <functional>
#include <string>

#include "app/command.h"

namespace ardel::app {

// Adds `name` under the "svga" parent (made on first use) with its runner.
CLI::App* AddSvgaSubcommand(CLI::App& cli, const std::string& name, const std::string& description,
                            std::function<int()> run);
// The parent's runner for the Command setup that made the parent, and an
// empty function for the others (main() takes the runner of the setup that
// added a top-level command).
std::function<int()> SvgaParentRunner(CLI::App& cli);

}  // namespace ardel::app
