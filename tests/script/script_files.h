#pragma once
// Writes a script module into a content folder as the build does:
// module "a.b" -> <content>/Resources/LuaScripts/a/b.lua.bytes, encrypted
// with Encrypt's key.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "content/encrypt.h"

namespace ardel::testsupport {

inline void WriteScript(const std::filesystem::path& content, const std::string& module, const std::string& source) {
    std::string path = "LuaScripts/";
    for (char c : module) path += c == '.' ? '/' : c;
    const auto file = content / "Resources" / (path + ".lua.bytes");
    std::filesystem::create_directories(file.parent_path());
    const auto enc = Encrypt::EnOneLua(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(enc.data()), static_cast<std::streamsize>(enc.size()));
}

}  // namespace ardel::testsupport
