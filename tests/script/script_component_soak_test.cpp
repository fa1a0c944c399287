// Frames in which a script creates a scene object with a script-bound
// component and destroys the previous one: every creation is matched by a
// destruction, and memory (the allocator's, the Lua heap's, the resident
// set) stays flat once warmed up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "tests/net/soak.h"
#include "tests/script/reset_fixture.h"

namespace ardel {
namespace {

class ScriptComponentSoak : public resettest::ResetFixture {};

TEST_F(ScriptComponentSoak, ComponentsCreatedAndDestroyedEveryFrame) {
    Script("t.Child", R"(
        local C = class("t.Child")
        function C:Awake() awakes = awakes + 1; self.garbage = { string.rep("x", 200), {}, function() end } end
        function C:Update() updates = updates + 1 end
        function C:OnDestroy() destroys = destroys + 1 end
        return C)");
    Script("t.Spawner", R"(
        local C = class("t.Spawner")
        function C:Update()
            if self.prev then CS.Object.Destroy(self.prev) end
            local go = CS.SceneObject("soak child")
            local inst = CS.SceneNodeLuaCompExt.AddComponentLua(go, "t.Child")
            if inst == nil or inst.comp == nil then error("no script instance for the new component") end
            self.prev = go
            spawned = spawned + 1
        end
        return C)");
    Run(R"(
        awakes, updates, destroys, spawned = 0, 0, 0, 0
        CS.SceneNodeLuaCompExt.AddComponentLua(CS.SceneObject("soak spawner"), "t.Spawner"))");
    // Each creation logs a line, which the fixture would keep: count the failures only.
    auto failures = std::make_shared<std::atomic<int>>(0);
    engine::Log::SetSink([failures](const engine::LogEntry& e) {
        if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception) ++*failures;
    });
    const long frames = soak::Size(5000, 100000);
    const long warmUp = std::min(1000L, frames / 5);

    auto luaKib = [&] { return Env().Run<double>("collectgarbage('collect'); return collectgarbage('count')", "gc"); };
    auto count = [&](const char* name) { return static_cast<long>(Env().Run<double>("return " + std::string(name), name)); };
    for (long f = 0; f < warmUp; ++f) eng->Tick();
    const double luaStart = luaKib();
    const soak::Memory start = soak::Measure();
    for (long f = warmUp; f < frames; ++f) eng->Tick();
    const double luaEnd = luaKib();
    const soak::Memory end = soak::Measure();

    EXPECT_EQ(count("spawned"), frames);
    EXPECT_EQ(count("awakes"), frames);
    EXPECT_EQ(count("destroys"), frames - 1) << "the last one is still alive";
    EXPECT_GE(count("updates"), frames - 2) << "each child ran its Update before it went";
    const auto roots = eng->roots();
    EXPECT_EQ(std::count_if(roots.begin(), roots.end(), [](auto* o) { return o->name() == "soak child"; }), 1)
        << "destroyed objects stay in the scene";
    EXPECT_EQ(failures->load(), 0) << "script errors during the run";

    soak::Report("script components: " + std::to_string(frames) + " frames, " + std::to_string(count("spawned")) +
                 " created, " + std::to_string(count("destroys")) + " destroyed");
    soak::Report("script components: after " + std::to_string(warmUp) + " warm-up frames -> end: RSS " +
                 soak::Kib(start.rss) + " -> " + soak::Kib(end.rss) + ", allocator in use " + soak::Kib(start.inUse) +
                 " -> " + soak::Kib(end.inUse) + ", Lua heap " + std::to_string(static_cast<long>(luaStart)) +
                 " KiB -> " + std::to_string(static_cast<long>(luaEnd)) + " KiB" + soak::Checked());
    EXPECT_LT(luaEnd - luaStart, 64.0) << "the Lua heap grows with the components (KiB)";
    if (soak::kMemoryMeasured) {
        EXPECT_LT(end.inUse - start.inUse, 256 * 1024) << "the allocator's in-use bytes grow with the components";
        EXPECT_LT(end.rss - start.rss, 4 * 1024 * 1024) << "the resident set grows with the components";
    }
}

}  // namespace
}  // namespace ardel
