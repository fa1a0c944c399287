// Trees built by code or scripts are held to the depth scene files are:
// every walk over the tree (world matrices, activation, destruction, the
// teardown) recurses by it, so a 60,000-deep chain must be refused, not
// overflow the stack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "script/register.h"

namespace ardel::engine {
namespace {

using ::testing::HasSubstr;

// A chain of `levels` objects under `parent` (a root when null); the deepest one.
SceneObject* Chain(Engine& engine, SceneObject* parent, int levels) {
    for (int i = 0; i < levels; ++i) parent = engine.CreateObject("n" + std::to_string(i), parent);
    return parent;
}

TEST(SceneDepthTest, EveryWayOfBuildingATreeStopsAtTheLimit) {
    Engine engine{std::make_unique<FixedClock>(0.02)};
    const int limit = Engine::maxObjectDepth();
    ASSERT_EQ(limit, 256);

    SceneObject* deepest = Chain(engine, nullptr, limit);
    EXPECT_EQ(deepest->depth(), limit);
    try {
        engine.CreateObject("one more", deepest);
        ADD_FAILURE() << "created past the limit";
    } catch (const std::invalid_argument& e) {
        EXPECT_THAT(e.what(), HasSubstr("objects would nest deeper than 256 levels"));
    }

    // A subtree moved under a deep parent counts with its own height.
    SceneObject* half = Chain(engine, nullptr, limit / 2);
    SceneObject* otherTop = engine.CreateObject("other");
    Chain(engine, otherTop, limit / 2);  // otherTop's subtree is limit/2 + 1 levels
    EXPECT_THROW(otherTop->SetParent(half), std::invalid_argument);
    EXPECT_EQ(otherTop->parent(), nullptr);  // refused before anything moved
    SceneObject* fits = engine.CreateObject("fits");
    Chain(engine, fits, limit / 2 - 1);
    EXPECT_NO_THROW(fits->SetParent(half));
    EXPECT_EQ(fits->height(limit), limit / 2);

    // A template lands under its parent's depth.
    nlohmann::json tmpl = {{"name", "t"}, {"children", {{{"name", "u"}}}}};
    SceneObject* shallow = Chain(engine, nullptr, limit - 2);
    EXPECT_NE(engine.Instantiate(tmpl, shallow), nullptr);
    SceneObject* tooDeep = Chain(engine, nullptr, limit - 1);
    EXPECT_THROW(engine.Instantiate(tmpl, tooDeep), SceneError);

    // At the limit the tree's walks work and the teardown is clean.
    deepest->transform().SetLocalPosition({1, 0, 0});
    SceneObject* top = deepest->root();
    top->transform().SetLocalPosition({0, 2, 0});
    EXPECT_EQ(deepest->transform().position().x, 1.0f);
    EXPECT_EQ(deepest->transform().position().y, 2.0f);
    top->SetActive(false);
    EXPECT_FALSE(deepest->activeInHierarchy());
    top->SetActive(true);
    EXPECT_TRUE(deepest->activeInHierarchy());
    engine.Destroy(half);
    engine.Tick();
}

TEST(SceneDepthTest, AScriptBuildingAChainGetsAnErrorAndTheRunGoesOn) {
    RegisterClasses();
    Engine engine{std::make_unique<FixedClock>(0.02)};
    lua::LuaEnv env;
    EXPECT_EQ(env.Run<std::string>(R"(
        local top = CS.SceneObject("top")
        local at, made = top, 1
        local ok, err = pcall(function()
            for i = 1, 60000 do at = CS.SceneObject("n" .. i, at); made = made + 1 end
        end)
        at.transform.localPosition = CS.Vector3(1, 2, 3)
        local p = at.transform.position
        top:SetActive(false)
        local loose = CS.SceneObject("loose")
        local ok2 = pcall(function() top:SetParent(loose) end)
        CS.Object.Destroy(top)
        return made .. " " .. tostring(ok) .. " " .. tostring(err:find("deeper than 256 levels") ~= nil) ..
               " " .. p.x .. " " .. tostring(at.activeInHierarchy) .. " " .. tostring(ok2))",
                                   "chain"),
              "256 false true 1 false false");
    engine.Tick();
}

}  // namespace
}  // namespace ardel::engine
