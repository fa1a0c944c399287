// Script bindings of the SVGA player and its example loader.
//   local player = obj:AddComponent("Svga.SvgaPlayer")
//   player:LoadSvgaFileData(bytes)          -- the file's bytes, or
//   player:LoadSvgaFileData("/path/a.svga") -- the path of an existing file
//   player:Play(3, function() print("done") end)
//   player:Pause()
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "engine/assets/assets.h"
#include "media/svga/svga_example.h"
#include "media/svga/svga_player.h"

namespace ardel {

namespace {
using svga::ShaderPropertyController;
using svga::SvgaExample;
using svga::SvgaPlayer;

// A Lua string is both a path and a byte buffer. A movie's bytes begin with
// two header bytes and DEFLATE data, never a readable path, so a string that
// names an existing regular file is read as that file.
bool IsExistingFile(const std::string& s) {
    if (s.empty() || s.size() > 4096 || s.find('\0') != std::string::npos) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(s, ec);
}

void LoadFromLua(SvgaPlayer& p, const std::string& bytesOrPath) {
    if (IsExistingFile(bytesOrPath)) {
        std::ifstream file(bytesOrPath, std::ios::binary);
        if (!file) throw std::runtime_error("cannot open '" + bytesOrPath + "'");
        p.LoadSvgaFileData(file);
    } else {
        p.LoadSvgaFileData(std::string_view(bytesOrPath));
    }
}
}  // namespace

void RegisterMediaBindings() {
    lua::Class<ShaderPropertyController>("ShaderPropertyController")
        .Base<engine::Component>()
        .Property("frameCount", [](const ShaderPropertyController& c) { return static_cast<double>(c.frameEntities.size()); })
        .Property("_alpha", [](const ShaderPropertyController& c) { return c._alpha; })
        .Property("_matrix32", [](const ShaderPropertyController& c) {
            return std::vector<float>(c._matrix32.begin(), c._matrix32.end());
        })
        .Method<&ShaderPropertyController::DrawFrame>("DrawFrame")
        .Params("currentFrame");

    lua::Class<SvgaPlayer>("Svga.SvgaPlayer")
        .Base<engine::Component>()
        .Method("LoadSvgaFileData", [](SvgaPlayer& p, const std::string& bytesOrPath) { LoadFromLua(p, bytesOrPath); })
        .Params("bytesOrPath")
        .Method("Play", [](SvgaPlayer& p, std::int32_t times, std::function<void()> callback) {
            p.Play(times, std::move(callback));
        })
        .Params("times, callback")
        .Method("Play", [](SvgaPlayer& p, std::int32_t times) { p.Play(times, {}); })
        .Params("times")
        .Method<&SvgaPlayer::Pause>("Pause")
        .Method<&SvgaPlayer::DrawFrame>("DrawFrame")
        .Params("frame")
        .Property("_currentFrame", [](const SvgaPlayer& p) { return p._currentFrame; },
                  [](SvgaPlayer& p, std::int32_t f) { p._currentFrame = f; })
        .Property("_isPlaying", [](const SvgaPlayer& p) { return p._isPlaying; },
                  [](SvgaPlayer& p, bool on) { p._isPlaying = on; })
        .Property("PlayedCount", &SvgaPlayer::PlayedCount)
        .Property("LoopCount", &SvgaPlayer::LoopCount)
        .Property("TotalFrame", &SvgaPlayer::TotalFrame)
        .Property("layerCount", [](const SvgaPlayer& p) { return static_cast<double>(p._subSpritesList.size()); })
        .Property("m", [](const SvgaPlayer& p) { return p.m; },
                  [](SvgaPlayer& p, std::shared_ptr<engine::Material> mat) { p.m = std::move(mat); });

    lua::Class<SvgaExample>("Svga.SvgaExample")
        .Base<engine::Component>()
        .Property("Player", &SvgaExample::player,
                  [](SvgaExample& e, SvgaPlayer* p) { e.Player.Set(p); })
        .Method<&SvgaExample::Play>("Play")
        .Method<&SvgaExample::Pause>("Pause")
        .Method<&SvgaExample::Load>("Load")
        .Params("fileName");
}

}  // namespace ardel
