// Object pools: reuse of despawned copies, the per-pool limit (spawned and
// idle together), pre-warming, foreign and destroyed objects, the manager's
// names, and the script surface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "bridge/lua_env.h"
#include "engine/assets/assets.h"
#include "engine/pool/object_pool.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "script/register.h"

namespace ardel::engine {
namespace {

// Each test gets its own engine on a fixed 0.02 s clock. pools is a reference looked up from
// engine, so engine has to stay declared before it; both exist by the time the constructor body
// registers the classes.
class ObjectPoolTest : public ::testing::Test {
public:
    ObjectPoolTest() { ardel::RegisterClasses(); }
    std::shared_ptr<Template> Shot() {
        return std::make_shared<Template>(
            "shot", nlohmann::json::parse(R"({"name": "shot", "children": [{"name": "trail"}]})"), "shot.json");
    }
    Engine engine{std::make_unique<FixedClock>(0.02)};
    ObjectPoolManager& pools = ObjectPoolManager::Of(engine);
};

TEST_F(ObjectPoolTest, DespawnedCopiesAreReusedAndSleepUnderThePoolRoot) {
    auto pool = pools.CreatePool("shots", Shot());
    SceneObject* parent = engine.CreateObject("stage");
    SceneObject* a = pool->Spawn(parent);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent(), parent);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_NE(a->Find("trail"), nullptr);
    EXPECT_TRUE(pool->Despawn(a));
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->parent(), pool->container());
    // The container is itself inactive, so whatever is parked under it is inactive in the
    // hierarchy as well, whatever its own flag says.
    EXPECT_FALSE(pool->container()->activeSelf());
    EXPECT_FALSE(pool->Despawn(a));  // already back
    EXPECT_EQ(pool->Spawn(parent), a);
    EXPECT_EQ(pool->spawnedCount(), 1);
    EXPECT_EQ(pool->idleCount(), 0);
}

TEST_F(ObjectPoolTest, TheLimitCountsSpawnedAndIdleCopies) {
    // One copy is pre-warmed and two are allowed. The first Spawn takes the idle copy and the
    // second makes a new one, so the limit is reached: a third Spawn gives null and Prewarm(3)
    // makes none.
    auto pool = pools.CreatePool("shots", Shot(), 1, 2);
    EXPECT_EQ(pool->idleCount(), 1);
    SceneObject* a = pool->Spawn();
    SceneObject* b = pool->Spawn();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool->Spawn(), nullptr);
    EXPECT_EQ(pool->Prewarm(3), 0);
    pool->Despawn(a);
    EXPECT_EQ(pool->Spawn(), a);
    // A copy destroyed elsewhere drops out and frees its place.
    engine.DestroyImmediate(b);
    EXPECT_EQ(pool->spawnedCount(), 1);
    EXPECT_NE(pool->Spawn(), nullptr);
    pool->DespawnAll();
    EXPECT_EQ(pool->idleCount(), 2);
    EXPECT_EQ(pool->spawnedCount(), 0);
}

TEST_F(ObjectPoolTest, ForeignObjectsNamesAndDestroyedPools) {
    // With nothing made up front and -1 as the limit, Prewarm(3) gets all three copies.
    auto pool = pools.CreatePool("shots", Shot(), 0, -1);
    EXPECT_EQ(pool->Prewarm(3), 3);
    SceneObject* stranger = engine.CreateObject("stranger");
    EXPECT_FALSE(pool->Despawn(stranger));
    EXPECT_FALSE(pools.Despawn(stranger));
    EXPECT_THROW(pools.CreatePool("shots", Shot()), std::invalid_argument);
    EXPECT_THROW(pools.CreatePool("empty", nullptr), std::invalid_argument);
    EXPECT_THROW(pools.Spawn("nope"), std::invalid_argument);
    SceneObject* s = pools.Spawn("shots");
    EXPECT_TRUE(pools.IsSpawned(s));
    // Handles turn false once their object is gone, which a raw pointer could not show. They must
    // be taken while the pool still exists.
    Handle<SceneObject> spawned(s), root(pool->container());
    EXPECT_TRUE(pools.DestroyPool("shots"));
    EXPECT_FALSE(pools.DestroyPool("shots"));
    // The test's shared pointer outlives the manager's entry, so the pool can still be called and
    // answers with an exception.
    EXPECT_THROW(pool->Spawn(), std::logic_error);
    engine.Tick();
    EXPECT_FALSE(spawned);
    EXPECT_FALSE(root);
}

TEST_F(ObjectPoolTest, ScriptsMakeSpawnAndDespawn) {
    lua::LuaEnv env;
    // The limit is 2: a and b fill it, so c is nil. Giving a back frees a place, and the next
    // Spawn returns that same copy, leaving 2/2 spawned. The last word is false because pcall
    // catches the error from the malformed JSON.
    EXPECT_EQ(env.Run<std::string>(R"(
        local M = CS.ObjectPoolManager
        local pool = M.CreatePool("coins", '{"name": "coin"}', 1, 2)
        local stage = CS.SceneObject("stage")
        local a = pool:Spawn(stage)
        local under = a.parent == stage
        local b = M.Spawn("coins")
        local c = pool:Spawn()
        local back = M.Despawn(a)
        local again = pool:Spawn()
        local bad = pcall(M.CreatePool, "broken", "{not json")
        return table.concat({a.name, tostring(under), tostring(c), tostring(back),
                             tostring(again == a), pool.spawnedCount .. "/" .. pool.limit, tostring(bad)}, " ")
    )", "test"), "coin true nil true true 2/2 false");
}

}  // namespace
}  // namespace ardel::engine
