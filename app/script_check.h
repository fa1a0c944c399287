#pragma once
// Compiling a content's Lua scripts without running them: what `ardel check`,
// `ardel build` and the live reload of `ardel run --watch` use to find a
// syntax error before anything is written or reloaded.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardel::app {

// The syntax error of `source` as one line "FILE:LINE: message" (FILE as
// given, however long), or nothing when it compiles. A byte order mark at the
// start is dropped, as the script loader does; precompiled chunks are refused,
// as the script loader refuses them.
std::optional<std::string> CompileError(const std::filesystem::path& file, std::string_view source);

// Every **.lua file under `folder`, sorted; none when there is no such folder.
std::vector<std::filesystem::path> LuaSources(const std::filesystem::path& folder);

}  // namespace ardel::app
