#include "app/script_check.h"

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ardel::app {
namespace fs = std::filesystem;

std::optional<std::string> CompileError(const fs::path& file, std::string_view source) {
    if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), &lua_close);
    if (!L) throw std::runtime_error("cannot start a Lua state to compile " + file.string());
    // A short chunk name, replaced by the file's path below: Lua cuts long
    // chunk names short in its messages.
    if (luaL_loadbufferx(L.get(), source.data(), source.size(), "@?", "t") == 0) return std::nullopt;
    std::string message = lua_tostring(L.get(), -1) ? lua_tostring(L.get(), -1) : "cannot be compiled";
    if (message.starts_with("?:")) {
        message = file.string() + message.substr(1);
    } else {
        message = file.string() + ": " + message;  // a binary chunk, say: no line
    }
    return message;
}

std::vector<fs::path> LuaSources(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".lua") out.push_back(it->path());
    }
    if (ec) throw std::runtime_error("cannot list " + folder.string() + ": " + ec.message());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ardel::app
