#include "core/common.h"

#include <stdexcept>
#include <string>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"

namespace ardel::Common {

namespace {

engine::Component* FindOrAdd(engine::SceneObject& node, std::string_view compName) {
    const auto* cls = engine::ComponentRegistry::Instance().Find(compName);
    if (!cls) throw std::invalid_argument("unknown component class '" + std::string(compName) + "'");
    if (auto* existing = node.GetComponent(*cls)) return existing;
    return node.AddComponent(*cls);
}

}  // namespace

engine::Component* AddArdelNode(std::string_view objName, std::string_view compName) {
    engine::Log::Info(std::string(objName) + " " + std::string(compName));
    auto& engine = engine::Engine::Current();
    engine::SceneObject* root = engine.Find(kRootName);
    if (!root) {
        throw std::runtime_error("AddArdelNode: no active scene object named \"" + std::string(kRootName) +
                                 "\"; the scene root must be part of the scene");
    }
    engine::SceneObject* node = root->Find(objName);
    if (!node) node = engine.CreateObject(std::string(objName), root);
    return FindOrAdd(*node, compName);
}

engine::Component* AddSceneNode(std::string_view objName, std::string_view compName) {
    auto& engine = engine::Engine::Current();
    engine::SceneObject* node = engine.Find(objName);
    if (!node) node = engine.CreateObject(std::string(objName));
    return FindOrAdd(*node, compName);
}

}  // namespace ardel::Common
