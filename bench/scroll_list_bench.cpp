// Scrolling a recycling list by one row: the row that left the view moves
// to the other end and its script "UpdateChildren" fills it. The pool of
// item objects is the same whatever the data, so the figure with 1,000,000
// data items is held against the one with 100 (the baseline) and the ratio
// printed; the cost per recycled item (script included) follows.
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "content/encrypt.h"
#include "engine/assets/assets.h"
#include "engine/base/application.h"
#include "engine/base/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/toggle.h"
#include "script/cs_lua_bridge.h"
#include "script/register.h"
#include "ui/scroll_list/scroll_list.h"
#include "ui/scroll_list/scroll_list_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace ardel;
using namespace ardel::engine;

// Scrolls a scripted list one row at a time and checks that exactly one row is recycled per step.
// World writes two Lua scripts to a temporary content folder, starts the engine and the Lua bridge
// on it, builds a canvas, scroll view and list, and hands the list its data. That order matters,
// since later stages use what earlier ones set up. The benchmark then swings the content back and
// forth through MoveBy, and main compares the time for the two data sizes.
constexpr int kPerRow = 3;
constexpr float kRow = 50;  // cell 40 plus spacing 10
// 25 rows are 75 items, which stays within the 100 items, or 34 rows, of the smaller case. Both
// sizes therefore walk over the same rows and never run off the end.
constexpr int kSwing = 25;  // rows forward, then as many back

// A small bridge module. class records a table under its name and makes it its own __index, so
// instances find their methods there. When a component asks for "bench.Rows" the first time, the
// name is not recorded yet, so require loads the script, which calls class and returns the table.
const char* kBootstrap = R"(
local classes = {}
function class(name)
    local cls = { __name = name }
    cls.__index = cls
    classes[name] = cls
    return cls
end
function CSCallLua_NewLuaComponent(name, comp)
    local cls = classes[name] or require(name)
    return setmetatable({ comp = comp }, cls)
end
function CSCallLua_GetCompName(name) return "LuaComponent" end
function CSCallLua_IsKindOf(self, name) return getmetatable(self).__name == name end
)";

// What a list script typically does: the item's label shows its data.
const char* kListScript = R"(
local C = class("bench.Rows")
function C:UpdateChildren(index, trans)
    local d = self.data[index + 1]
    if d then trans:GetComponent("Text").text = d end
end
return C
)";

// Dots in the module name become folders: "bench.Rows" is written to
// Resources/LuaScripts/bench/Rows.lua.bytes. The source is encrypted first, so the key must be set
// before this is called.
void PutScript(const fs::path& content, const std::string& module, const std::string& source) {
    std::string path = "LuaScripts/";
    for (char c : module) path += c == '.' ? '/' : c;
    auto file = content / "Resources" / (path + ".lua.bytes");
    fs::create_directories(file.parent_path());
    auto enc = Encrypt::EnOneLua(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()));
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // the function returns.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(enc.data()),
                                                static_cast<std::streamsize>(enc.size()));
}

struct World {
    fs::path dir;
    // The sole owner of the scene. The raw pointers below point into it and are valid only while
    // it lives.
    std::unique_ptr<Engine> engine;
    RectNode* content = nullptr;
    ScrollView* view = nullptr;
    Components::ScrollList* list = nullptr;

    explicit World(int items) {
        RegisterClasses();
        dir = fs::temp_directory_path() / ("ardel-bench-scroll-" + std::to_string(::getpid()));
        Application::SetContentPath(dir);
        Application::SetPersistentDataPath(dir / "data");
        Encrypt::SetKey("bench key");
        PutScript(dir, "engine.LuaCSBridge", kBootstrap);
        PutScript(dir, "bench.Rows", kListScript);
        // Drops log entries, so that writing them neither costs time nor mixes with the results.
        // The destructor restores the sink last, after teardown has logged what it will.
        Log::SetSink([](const LogEntry&) {});
        engine = std::make_unique<Engine>(std::make_unique<FixedClock>(0.02));
        engine->DontDestroyOnLoad(engine->CreateObject("Ardel"));
        // Comes after the content path, the key and both script files, and before the list
        // component and the data table, which need a running Lua environment.
        CSLuaBridge::ReStart();

        SceneObject* canvas = engine->CreateObject("Canvas");
        canvas->AddComponent<RectNode>();
        canvas->AddComponent<Canvas>();
        SceneObject* viewObj = engine->CreateObject("View", canvas);
        // The view is 318 wide, enough for three cells of 100 with two gaps of 6 (312), and 100
        // high, which is two rows of 50.
        viewObj->AddComponent<RectNode>()->SetLayout({0, 0}, {0, 0}, {0, 1}, {100, 600}, {318, 100});
        view = viewObj->AddComponent<ScrollView>();
        view->horizontal = false;
        // Unrestricted movement and no inertia leave the content where MoveBy puts it, with no
        // pull back to the bounds and no drift afterwards.
        view->movementType = ScrollView::MovementType::Unrestricted;
        view->inertia = false;
        SceneObject* listObj = engine->CreateObject("Rows", viewObj);
        content = listObj->AddComponent<RectNode>();
        content->SetLayout({0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100});
        auto* grid = listObj->AddComponent<GridLayoutGroup>();
        grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
        grid->SetConstraintCount(kPerRow);
        grid->SetSpacing({6, 10});
        listObj->AddComponent<ToggleGroup>();
        listObj->AddComponent<Components::Driver::ScrollListDriver>();
        // The class is found by its registered name, so RegisterClasses must have run. The cast
        // below relies on that name belonging to ScrollList.
        const auto& cls = *ComponentRegistry::Instance().Find("Components.ScrollList");
        list = static_cast<Components::ScrollList*>(
            listObj->AddComponent(cls, nlohmann::json{{"luaScriptName", "bench.Rows"}}));
        view->SetContent(content);
        // The item needs its Text component because UpdateChildren asks for it by that name. Its
        // height of 40 plus the grid spacing of 10 makes kRow.
        const nlohmann::json item = {
            {"name", "Item"},
            {"components",
             {{{"type", "RectNode"}, {"fields", {{"sizeDelta", {100, 40}}}}},
              {{"type", "Text"}},
              {{"type", "Assets.Scripts.Components.ScrollListItem"}}}}};
        list->SetItemRender(std::make_shared<Template>("Item", item, "bench"));
        // The table is filled inside Lua and starts at 1, while the script receives an index from
        // 0 and adds 1. Building a million strings takes time, but it happens before the timed
        // loop.
        auto data = CSLuaBridge::luaEnv()->Run<lua::LuaTable>(
            "local t = {} for i = 1, " + std::to_string(items) + " do t[i] = 'item ' .. i end return t", "data");
        // The script reads this field as self.data. It has to be set before the next line, which
        // moves the table away into the list.
        list->luaScriptObj().Set("data", data);
        list->ShareDataProvider(std::move(data));
        for (int i = 0; i < 3; ++i) engine->Tick();  // measured and reset
        // Just under a row in, so that each step of one row recycles one row either way.
        MoveBy(0.9f * kRow);
    }
    ~World() {
        list = nullptr;
        // List components hold Lua objects, so the engine is torn down before the Lua environment
        // is disposed of.
        engine.reset();
        CSLuaBridge::Dispose();
        Log::SetSink(nullptr);
        fs::remove_all(dir);
    }
    // Moves the content and lets the scroll view report it, as its LateUpdate does each frame.
    void MoveBy(float dy) {
        Vector2 p = content->anchoredPosition();
        p.y += dy;
        content->SetAnchoredPosition(p);
        // Called directly and not through a tick, so the timing covers the scroll and the
        // recycling without the rest of a frame.
        view->LateUpdate();
    }
};

void BM_ScrollListScroll(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    int step = 0;
    bool ok = true;
    for (auto _ : state) {
        // Steps 0 to 24 go forward and 25 to 49 back, so the content is at its start again after
        // 50 steps, however many iterations are run.
        const bool forward = (step / kSwing) % 2 == 0;
        const int before = world.list->realIndex();
        // From the starting offset of 45 a forward step ends at 95 and passes the row edge at 50;
        // the step back passes the same edge again.
        world.MoveBy(forward ? kRow : -kRow);
        // One wrong step keeps ok false for good. The error is raised after the loop, so a run
        // that recycled too little or too much reports no time.
        ok = ok && world.list->realIndex() - before == (forward ? kPerRow : -kPerRow);
        ++step;
    }
    if (!ok) state.SkipWithError("a step did not recycle exactly one row");
    state.SetItemsProcessed(state.iterations() * kPerRow);
}
BENCHMARK(BM_ScrollListScroll)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* big = r.Find("BM_ScrollListScroll/1000000");
        const auto* small = r.Find("BM_ScrollListScroll/100");
        if (big && small && small->time > 0) {
            std::printf("ratio BM_ScrollListScroll/1000000 : BM_ScrollListScroll/100 = %.3f (limit 1.1)\n",
                        big->time / small->time);
        }
        if (small) {
            // The recorded time is in nanoseconds whatever unit the benchmark displays: 3,000 ns a
            // step prints as 1,000 ns per item.
            std::printf("BM_ScrollListScroll/100: %.0f ns per recycled item (script UpdateChildren included)\n",
                        small->time / kPerRow);
        }
    });
}
