// Script bindings of the object pools (engine/pool/object_pool.h):
//   local pool = CS.ObjectPoolManager.CreatePool("shots", template, 4, 16)
//   local shot = pool:Spawn(parent)        -- nil once 16 are out
//   CS.ObjectPoolManager.Despawn(shot)
// A template is a Template asset or its JSON text.
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/binding.h"
#include "bridge/pool_lua.h"
#include "engine/assets/assets.h"
#include "engine/pool/object_pool.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace ardel::lua {

namespace {

using engine::ObjectPool;
using engine::ObjectPoolManager;
using engine::SceneObject;

ObjectPoolManager& Manager() { return ObjectPoolManager::Of(engine::Engine::Current()); }

std::shared_ptr<engine::Template> FromJson(const std::string& name, const std::string& text) {
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::invalid_argument("the template of pool '" + name + "' is not JSON: " + e.what());
    }
    if (!description.is_object()) throw std::invalid_argument("the template of pool '" + name + "' is not an object");
    return std::make_shared<engine::Template>(name, std::move(description), "pool " + name);
}

}  // namespace

void RegisterPoolBindings() {
    Class<ObjectPool>("ObjectPool")
        .Property("name", &ObjectPool::name)
        .Property("limit", &ObjectPool::limit, &ObjectPool::SetLimit)
        .Property("spawnedCount", &ObjectPool::spawnedCount)
        .Property("idleCount", &ObjectPool::idleCount)
        .Property("totalCount", &ObjectPool::totalCount)
        .Property("destroyed", &ObjectPool::destroyed)
        .Method("Spawn", [](ObjectPool& p) { return p.Spawn(); })
        .Method<&ObjectPool::Spawn>("Spawn")
        .Params("parent")
        .Method<&ObjectPool::Despawn>("Despawn")
        .Params("o")
        .Method<&ObjectPool::DespawnAll>("DespawnAll")
        .Method<&ObjectPool::Prewarm>("Prewarm")
        .Params("idle")
        .Method("IsSpawned", [](const ObjectPool& p, SceneObject* o) { return p.IsSpawned(o); })
        .Params("o");

    struct ManagerStatics {};
    Class<ManagerStatics>("ObjectPoolManager")
        .Static("CreatePool", [](const std::string& name, const std::string& json) {
            return Manager().CreatePool(name, FromJson(name, json));
        })
        .Params("name, json")
        .Static("CreatePool", [](const std::string& name, const std::string& json, int preload) {
            return Manager().CreatePool(name, FromJson(name, json), preload);
        })
        .Params("name, json, preload")
        .Static("CreatePool", [](const std::string& name, const std::string& json, int preload, int limit) {
            return Manager().CreatePool(name, FromJson(name, json), preload, limit);
        })
        .Params("name, json, preload, limit")
        .Static("CreatePool", [](const std::string& name, std::shared_ptr<engine::Template> t) {
            return Manager().CreatePool(name, std::move(t));
        })
        .Params("name, t")
        .Static("CreatePool", [](const std::string& name, std::shared_ptr<engine::Template> t, int preload) {
            return Manager().CreatePool(name, std::move(t), preload);
        })
        .Params("name, t, preload")
        .Static("CreatePool", [](const std::string& name, std::shared_ptr<engine::Template> t, int preload, int limit) {
            return Manager().CreatePool(name, std::move(t), preload, limit);
        })
        .Params("name, t, preload, limit")
        .Static("GetPool", [](const std::string& name) { return Manager().GetPool(name); })
        .Params("name")
        .Static("DestroyPool", [](const std::string& name) { return Manager().DestroyPool(name); })
        .Params("name")
        .Static("Spawn", [](const std::string& pool) { return Manager().Spawn(pool); })
        .Params("pool")
        .Static("Spawn", [](const std::string& pool, SceneObject* parent) { return Manager().Spawn(pool, parent); })
        .Params("pool, parent")
        .Static("Despawn", [](SceneObject* o) { return Manager().Despawn(o); })
        .Params("o")
        .Static("IsSpawned", [](SceneObject* o) { return Manager().IsSpawned(o); })
        .Params("o")
        .Static("PoolNames", [] { return Manager().PoolNames(); });
}

}  // namespace ardel::lua
