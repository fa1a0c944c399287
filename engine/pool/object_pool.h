#pragma once
// Object pools: copies of one template kept for reuse, so a scene that
// keeps making and dropping the same objects (bullets, list cells, hit
// effects) builds each one once. An idle copy waits deactivated under the
// pool's own root object (which survives scene loads); Spawn takes one
// (or builds one), Despawn gives it back. A pool may hold at most `limit`
// copies, spawned and idle together (-1: no limit); a spawn past it answers
// nothing. Copies destroyed by someone else simply drop out of the pool.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/object.h"

namespace ardel::engine {

class Engine;
class SceneObject;
class Template;

class ObjectPool {
public:
    ObjectPool(Engine& engine, std::string name, std::shared_ptr<Template> tmpl, int limit);
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    const std::string& name() const { return m_name; }
    int limit() const { return m_limit; }
    // A lower limit than the copies held keeps them; it stops new ones.
    void SetLimit(int limit);

    // An idle copy, or a new one, active under `parent` (a root when null);
    // null when the limit is reached.
    SceneObject* Spawn(SceneObject* parent = nullptr);
    // Deactivates a spawned copy and keeps it; false for an object this pool did not spawn.
    bool Despawn(SceneObject* object);
    void DespawnAll();
    // Builds idle copies until `idle` wait (within the limit); returns how many it built.
    int Prewarm(int idle);
    bool IsSpawned(const SceneObject* object) const;

    int spawnedCount() const;
    int idleCount() const;
    int totalCount() const { return spawnedCount() + idleCount(); }
    SceneObject* container() const { return m_container.get(); }
    bool destroyed() const { return m_destroyed; }
    // Destroys every copy and the root; the pool refuses work afterwards.
    void Destroy();
    // Its engine is going: refuse work without touching it.
    void Abandon() { m_destroyed = true; }

private:
    void Prune() const;
    void RequireLive(const char* what) const;
    SceneObject* Build();
    SceneObject* Container();

    Engine& m_engine;
    std::string m_name;
    std::shared_ptr<Template> m_template;
    int m_limit;
    Handle<SceneObject> m_container;
    mutable std::vector<Handle<SceneObject>> m_spawned, m_idle;
    bool m_destroyed = false;
};

// The pools of one engine, by name (a service).
class ObjectPoolManager {
public:
    explicit ObjectPoolManager(Engine& engine) : m_engine(engine) {}
    ~ObjectPoolManager();
    static ObjectPoolManager& Of(Engine& engine);

    // A new pool with `preload` idle copies; a name already in use is refused.
    std::shared_ptr<ObjectPool> CreatePool(const std::string& name, std::shared_ptr<Template> tmpl, int preload = 0,
                                           int limit = -1);
    std::shared_ptr<ObjectPool> GetPool(const std::string& name) const;
    bool DestroyPool(const std::string& name);
    // Spawn from a pool by name; an unknown name is an error.
    SceneObject* Spawn(const std::string& pool, SceneObject* parent = nullptr);
    // Back to whichever pool spawned it; false when none did.
    bool Despawn(SceneObject* object);
    bool IsSpawned(const SceneObject* object) const;
    std::vector<std::string> PoolNames() const;

private:
    Engine& m_engine;
    std::vector<std::shared_ptr<ObjectPool>> m_pools;  // creation order
};

}  // namespace ardel::engine
