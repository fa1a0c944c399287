#pragma once
// A content folder whose scene has a PlatformResponse on "Receiver" and a
// script that prints each message it receives with the frame ("got [TEXT]
// in frame N"); extra Lua in `onAwake` runs when the script wakes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ardel_process.h"

namespace ardel::platformtest {

inline void WriteReceiverContent(const std::filesystem::path& dir, const std::string& appJson,
                                 const std::string& onAwake = "") {
    namespace fs = std::filesystem;
    const auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; };
    fs::create_directories(dir / "Scenes");
    fs::create_directories(dir / "scripts/engine");
    fs::create_directories(dir / "scripts/t");
    fs::create_directories(dir / "Resources/Config");
    fs::copy_file(fs::path(ARDEL_SOURCE_DIR) / "examples/demo/Resources/Config/hi.template.json",
                  dir / "Resources/Config/hi.template.json");
    fs::copy_file(fs::path(ARDEL_SOURCE_DIR) / "examples/demo/scripts/engine/LuaCSBridge.lua",
                  dir / "scripts/engine/LuaCSBridge.lua");
    write("app.json", appJson);
    write("scripts/t/Receiver.lua", R"(
local Receiver = class("t.Receiver")
function Receiver:Awake()
    local r = self.compObj.sceneObject:GetComponent("PlatformResponse")
    r:OnReceiveMessage(function(m) print("got [" .. tostring(m) .. "] in frame " .. CS.Time.frameCount) end)
)" + onAwake + R"(
end
return Receiver
)");
    write("Scenes/Main.json", R"({"objects": [
  {"name": "Ardel", "surviveSceneLoad": true},
  {"name": "Receiver", "components": [{"type": "PlatformResponse"},
                                      {"type": "LuaComponent", "fields": {"luaScriptName": "t.Receiver"}}]}]})");
    auto built = ardel_test::RunArdel("build " + dir.string());  // encrypts scripts/ into Resources/LuaScripts
    EXPECT_EQ(built.code, 0) << built.output;
}

}  // namespace ardel::platformtest
