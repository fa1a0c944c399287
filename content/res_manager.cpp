#include "content/res_manager.h"

#include <fstream>
#include <stdexcept>

#include "content/common_utils.h"
#include "content/encrypt.h"
#include "engine/application.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "script/common.h"

namespace ardel {

engine::Handle<ResManager> ResManager::_mInstance;

ResManager* ResManager::GetInstance() {
    if (auto* live = _mInstance.get()) return live;
    auto* comp = dynamic_cast<ResManager*>(Common::AddArdelNode("ResManager", "ResManager"));
    _mInstance = engine::Handle<ResManager>(comp);
    return comp;
}

std::string ResManager::LuaRelativePath(std::string_view resName) {
    std::string rel = "LuaScripts/";
    for (char c : resName) rel += c == '.' ? '/' : c;
    rel += ".lua";
    return rel;
}

std::optional<std::string> ResManager::GetLuaFile(std::string_view resName) {
    const std::string rel = LuaRelativePath(resName);
    std::string bytes;
    auto hot = engine::Application::persistentDataPath() / "upd" / rel;
    std::error_code ec;
    if (std::filesystem::is_regular_file(hot, ec)) {
        std::ifstream in(hot, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read script file " + hot.string());
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        auto asset = engine::Resources::LoadText(rel);
        if (!asset) {
            throw std::runtime_error("script '" + std::string(resName) + "' not found: neither " + hot.string() +
                                     " nor the built-in resource " + rel);
        }
        bytes = asset->bytes();
    }
    auto plain = Encrypt::DeEnOneLua(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

std::optional<std::string> ResManager::LoadLua(std::string_view resName) {
    auto source = GetLuaFile(resName);
    if (!source) return std::nullopt;
    return Common::RemoveBOMRetByte(std::string_view(*source));
}

void ResManager::Awake() { engine::Log::Info("ResManager++++ Awake"); }

void ResManager::OnDestroy() { engine::Log::Info("ResManager++++ OnDestroy"); }

void RegisterContentClasses() { engine::ComponentRegistry::Instance().Register<ResManager>("ResManager"); }

}  // namespace ardel
