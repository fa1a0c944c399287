#include "engine/pool/object_pool.h"

#include <algorithm>
#include <stdexcept>

#include "engine/assets/assets.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace ardel::engine {

ObjectPool::ObjectPool(Engine& engine, std::string name, std::shared_ptr<Template> tmpl, int limit)
    : m_engine(engine), m_name(std::move(name)), m_template(std::move(tmpl)), m_limit(limit < 0 ? -1 : limit) {
    if (m_name.empty()) throw std::invalid_argument("a pool needs a name");
    if (!m_template) throw std::invalid_argument("the pool '" + m_name + "' needs a template");
    Container();  // inactive: idle copies get no updates, draw nothing, take no hits
}

ObjectPool::~ObjectPool() = default;

void ObjectPool::RequireLive(const char* what) const {
    if (m_destroyed) throw std::logic_error(std::string(what) + ": the pool '" + m_name + "' was destroyed");
}

void ObjectPool::Prune() const {
    auto gone = [](const Handle<SceneObject>& h) { return !h || h->destroyed(); };
    std::erase_if(m_spawned, gone);
    std::erase_if(m_idle, gone);
}

int ObjectPool::spawnedCount() const {
    Prune();
    return static_cast<int>(m_spawned.size());
}
int ObjectPool::idleCount() const {
    Prune();
    return static_cast<int>(m_idle.size());
}

void ObjectPool::SetLimit(int limit) { m_limit = limit < 0 ? -1 : limit; }

SceneObject* ObjectPool::Container() {
    if (!m_container || m_container->destroyed()) {
        // Someone destroyed the root: a new one.
        SceneObject* root = m_engine.CreateObject("[pool] " + m_name);
        root->SetActive(false);
        m_engine.DontDestroyOnLoad(root);
        m_container = Handle<SceneObject>(root);
    }
    return m_container.get();
}

SceneObject* ObjectPool::Build() {
    return m_engine.Instantiate(m_template->description(), Container(), m_template->source());
}

SceneObject* ObjectPool::Spawn(SceneObject* parent) {
    RequireLive("Spawn");
    Prune();
    SceneObject* obj = nullptr;
    if (!m_idle.empty()) {
        obj = m_idle.back().get();
        m_idle.pop_back();
    } else {
        if (m_limit >= 0 && static_cast<int>(m_spawned.size()) >= m_limit) return nullptr;
        obj = Build();
    }
    m_spawned.emplace_back(obj);
    obj->SetParent(parent);
    obj->SetActive(true);
    return obj;
}

bool ObjectPool::Despawn(SceneObject* object) {
    RequireLive("Despawn");
    if (!object || object->destroyed()) return false;
    auto it = std::find_if(m_spawned.begin(), m_spawned.end(),
                           [object](const Handle<SceneObject>& h) { return h.get() == object; });
    if (it == m_spawned.end()) return false;
    m_spawned.erase(it);
    object->SetActive(false);
    object->SetParent(Container());
    m_idle.emplace_back(object);
    return true;
}

void ObjectPool::DespawnAll() {
    RequireLive("DespawnAll");
    Prune();
    auto spawned = m_spawned;
    for (auto& h : spawned) Despawn(h.get());
}

int ObjectPool::Prewarm(int idle) {
    RequireLive("Prewarm");
    Prune();
    int built = 0;
    while (static_cast<int>(m_idle.size()) < idle &&
           (m_limit < 0 || static_cast<int>(m_idle.size() + m_spawned.size()) < m_limit)) {
        m_idle.emplace_back(Build());
        ++built;
    }
    return built;
}

bool ObjectPool::IsSpawned(const SceneObject* object) const {
    return object && std::any_of(m_spawned.begin(), m_spawned.end(),
                                 [object](const Handle<SceneObject>& h) { return h.get() == object; });
}

void ObjectPool::Destroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    for (auto& h : m_spawned) {
        if (h) m_engine.Destroy(h.get());
    }
    if (m_container) m_engine.Destroy(m_container.get());
    m_spawned.clear();
    m_idle.clear();
}

// Scripts may hold pools past their engine.
ObjectPoolManager::~ObjectPoolManager() {
    for (auto& p : m_pools) p->Abandon();
}

ObjectPoolManager& ObjectPoolManager::Of(Engine& engine) { return engine.Service<ObjectPoolManager>(); }

std::shared_ptr<ObjectPool> ObjectPoolManager::CreatePool(const std::string& name, std::shared_ptr<Template> tmpl,
                                                          int preload, int limit) {
    if (GetPool(name)) throw std::invalid_argument("a pool named '" + name + "' exists already");
    auto pool = std::make_shared<ObjectPool>(m_engine, name, std::move(tmpl), limit);
    if (preload > 0) pool->Prewarm(preload);
    m_pools.push_back(pool);
    return pool;
}

std::shared_ptr<ObjectPool> ObjectPoolManager::GetPool(const std::string& name) const {
    for (const auto& p : m_pools) {
        if (p->name() == name) return p;
    }
    return nullptr;
}

bool ObjectPoolManager::DestroyPool(const std::string& name) {
    auto it = std::find_if(m_pools.begin(), m_pools.end(), [&](const auto& p) { return p->name() == name; });
    if (it == m_pools.end()) return false;
    (*it)->Destroy();
    m_pools.erase(it);
    return true;
}

SceneObject* ObjectPoolManager::Spawn(const std::string& pool, SceneObject* parent) {
    auto p = GetPool(pool);
    if (!p) throw std::invalid_argument("no pool named '" + pool + "'");
    return p->Spawn(parent);
}

bool ObjectPoolManager::Despawn(SceneObject* object) {
    for (const auto& p : m_pools) {
        if (p->IsSpawned(object)) return p->Despawn(object);
    }
    return false;
}

bool ObjectPoolManager::IsSpawned(const SceneObject* object) const {
    return std::any_of(m_pools.begin(), m_pools.end(), [object](const auto& p) { return p->IsSpawned(object); });
}

std::vector<std::string> ObjectPoolManager::PoolNames() const {
    std::vector<std::string> out;
    for (const auto& p : m_pools) out.push_back(p->name());
    return out;
}

}  // namespace ardel::engine
