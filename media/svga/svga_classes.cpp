// The scene classes of the SVGA player. Fields:
//   Svga.SvgaPlayer  "m": the layer material, a resource path or null
//                    (default: a material with the "Svga/Layer" shader).
//   Svga.SvgaExample "Player": the SvgaPlayer, a path relative to the object.
//   ShaderPropertyController: none (the player fills it).
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/base/log.h"
#include "engine/scene/component_registry.h"
#include "media/svga/svga_example.h"
#include "media/svga/svga_player.h"

namespace ardel::svga {

using json = nlohmann::json;

void RegisterSvgaClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<ShaderPropertyController>("ShaderPropertyController");
    registry.Register<SvgaPlayer>("Svga.SvgaPlayer")
        .Property<json>("m", [](const SvgaPlayer& p) { return p.m ? json(p.m->name()) : json(nullptr); },
                        [](SvgaPlayer& p, const json& v) {
                            if (v.is_null()) {
                                p.m = nullptr;
                                return;
                            }
                            if (!v.is_string()) throw std::invalid_argument("m is a material resource path or null");
                            auto mat = engine::Resources::Load<engine::Material>(v.get<std::string>(),
                                                                                 engine::AssetKind::Material);
                            if (!mat) throw std::invalid_argument("no material resource '" + v.get<std::string>() + "'");
                            p.m = std::move(mat);
                        });
    registry.Register<SvgaExample>("Svga.SvgaExample")
        .Property<std::string>("Player", [](const SvgaExample& e) { return e.Player.path(); },
                               [](SvgaExample& e, const std::string& path) { e.Player.SetPath(path); });
}

}  // namespace ardel::svga
