#pragma once
// A scroll view with a recycling list in it, item objects made from a
// template whose script ("t.Item") journals what it is told, and helpers to
// scroll the content and read where each item object stands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/lua_env.h"
#include "content/encrypt.h"
#include "engine/base/application.h"
#include "engine/base/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/toggle.h"
#include "script/cs_lua_bridge.h"
#include "support/temp_dir.h"
#include "tests/script/script_files.h"
#include "ui/scroll_list/scroll_list.h"
#include "ui/scroll_list/scroll_list_driver.h"
#include "ui/scroll_list/scroll_list_item.h"

namespace ardel::scrolltest {

using namespace engine;
using Components::ScrollList;
using Assets::Scripts::Components::ScrollListItem;

inline const char* kBootstrap = R"(
calls = {}
function note(s) calls[#calls + 1] = s end
local classes = {}
function class(name)
    local cls = { __name = name, __compName = "LuaComponent" }
    cls.__index = cls
    classes[name] = cls
    return cls
end
function CSCallLua_NewLuaComponent(name, comp)
    local cls = classes[name] or require(name)
    return setmetatable({ comp = comp }, cls)
end
function CSCallLua_GetCompName(name) return "LuaComponent" end
function CSCallLua_IsKindOf(self, name)
    local cls = getmetatable(self)
    return cls ~= nil and cls.__name == name
end
)";

// Each item journals "init", "data <index> <value>" and "select <index> <bool>".
inline const char* kItemScript = R"(
local C = class("t.Item")
function C:OnInit() note("init") end
function C:OnData() note("data " .. self.comp.Index .. " " .. tostring(self.comp.Data)) end
function C:OnSelectChange(on) note("select " .. self.comp.Index .. " " .. tostring(on)) end
function C:OnDestroy() note("destroy") end
return C)";

struct Layout {
    const char* name;
    bool vertical;  // rows stacked downwards (fixed column count) or columns to the right
    int cc;         // items per row (vertical) or per column (horizontal)
    int items;      // data items
};

class ScrollListFixture {
public:
    static constexpr float kCellW = 100, kCellH = 40, kSpaceX = 6, kSpaceY = 10;
    static constexpr float W = kCellW + kSpaceX, H = kCellH + kSpaceY;

    ScrollListFixture() {
        Application::SetContentPath(tmp.path() / "content");
        Application::SetPersistentDataPath(tmp.path() / "data");
        Encrypt::SetKey("scroll list key");
        testsupport::WriteScript(tmp.path() / "content", "engine.LuaCSBridge", kBootstrap);
        testsupport::WriteScript(tmp.path() / "content", "t.Item", kItemScript);
        logId = Log::AddListener([this](const LogEntry& e) {
            if (e.type != LogType::Log) errors.push_back(e.condition);
        });
        eng = std::make_unique<Engine>(std::make_unique<FixedClock>(0.02));
        eng->DontDestroyOnLoad(eng->CreateObject("Ardel"));  // the scene root the script loader lives under
        CSLuaBridge::ReStart();
        env = CSLuaBridge::luaEnv();
    }
    ~ScrollListFixture() {
        eng.reset();
        CSLuaBridge::Dispose();
        Log::RemoveListener(logId);
    }

    // Canvas / View (the scroll view, top-left at (100, 600)) / List. The view
    // shows `rows` rows (columns) of the list.
    void Build(const Layout& layout, int rows = 2, const std::string& listScript = {}) {
        this->layout = layout;
        SceneObject* canvas = eng->CreateObject("Canvas");
        canvas->AddComponent<RectNode>();
        canvas->AddComponent<Canvas>();
        view = eng->CreateObject("View", canvas);
        auto* vr = view->AddComponent<RectNode>();
        const Vector2 viewSize = layout.vertical ? Vector2{W * static_cast<float>(layout.cc), H * static_cast<float>(rows)}
                                                 : Vector2{W * static_cast<float>(rows), H * static_cast<float>(layout.cc)};
        vr->SetLayout({0, 0}, {0, 0}, {0, 1}, {100, 600}, viewSize);
        view->AddComponent<Image>()->SetColor(Color{0.2f, 0.2f, 0.2f, 1});
        scrollView = view->AddComponent<ScrollView>();
        scrollView->movementType = ScrollView::MovementType::Unrestricted;
        scrollView->inertia = false;
        scrollView->horizontal = !layout.vertical;
        scrollView->vertical = layout.vertical;
        listObj = eng->CreateObject("List", view);
        content = listObj->AddComponent<RectNode>();
        content->SetLayout({0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100});  // top-left at the view's
        grid = listObj->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({kCellW, kCellH});
        grid->SetSpacing({kSpaceX, kSpaceY});
        grid->SetConstraint(layout.vertical ? GridLayoutGroup::Constraint::FixedColumnCount
                                            : GridLayoutGroup::Constraint::FixedRowCount);
        grid->SetConstraintCount(layout.cc);
        grid->SetStartAxis(layout.vertical ? GridLayoutGroup::Axis::Horizontal : GridLayoutGroup::Axis::Vertical);
        listObj->AddComponent<ToggleGroup>();
        listObj->AddComponent<Components::Driver::ScrollListDriver>();
        static const auto& cls = *ComponentRegistry::Instance().Find("Components.ScrollList");
        list = static_cast<ScrollList*>(listObj->AddComponent(cls, nlohmann::json{{"luaScriptName", listScript}}));
        scrollView->SetContent(content);
        list->SetViewRowOrCol(rows);
    }

    static std::shared_ptr<Template> ItemTemplate(bool withItem = true) {
        nlohmann::json components = nlohmann::json::array(
            {{{"type", "RectNode"}, {"fields", {{"sizeDelta", {kCellW, kCellH}}}}}, {{"type", "Image"}}});
        if (withItem) {
            components.push_back({{"type", "Assets.Scripts.Components.ScrollListItem"}, {"fields", {{"luaScriptName", "t.Item"}}}});
        }
        return std::make_shared<Template>("Item", nlohmann::json{{"name", "Item"}, {"components", components}}, "test");
    }

    // A list table {"d0", "d1", ...}.
    lua::LuaTable Data(int n) {
        return env->Run<lua::LuaTable>("local t = {} for i = 1, " + std::to_string(n) +
                                           " do t[i] = 'd' .. (i - 1) end return t",
                                       "data");
    }

    // Template, data, then the frames until the list has measured and reset.
    void Fill() {
        list->SetItemRender(ItemTemplate());
        list->ShareDataProvider(Data(layout.items));
        Frames(3);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng->Tick();
    }

    // Moves the content forward (down the list) by `rows` rows, then one frame.
    void Scroll(float rows) {
        Vector2 p = content->anchoredPosition();
        if (layout.vertical) {
            p.y += rows * H;
        } else {
            p.x -= rows * W;
        }
        content->SetAnchoredPosition(p);
        eng->Tick();
    }

    std::vector<std::string> Calls() {
        return env->Run<std::vector<std::string>>("local c = calls; calls = {}; return c", "take");
    }

    ScrollListItem* ItemAt(std::size_t child) const {
        return listObj->GetChild(child)->GetComponent<ScrollListItem>();
    }
    // The item object showing a data index, or nullptr.
    ScrollListItem* ItemShowing(int index) const {
        for (std::size_t k = 0; k < listObj->childCount(); ++k) {
            auto* item = ItemAt(k);
            if (item->sceneObject()->activeSelf() && item->Index() == index) return item;
        }
        return nullptr;
    }
    // Where the item showing data index i belongs.
    Vector2 PlaceOf(int i) const {
        const int major = i / layout.cc, minor = i % layout.cc;
        if (layout.vertical) return {static_cast<float>(minor) * W, -static_cast<float>(major) * H};
        return {static_cast<float>(major) * W, -static_cast<float>(minor) * H};
    }

    // Every active item object stands where its data index belongs, the child
    // order follows the data order, the indices run without a gap from the
    // first item, and the content reaches just past the last item slot.
    void ExpectConsistent(const std::string& where) const {
        SCOPED_TRACE(where);
        int expected = -1;
        for (std::size_t k = 0; k < listObj->childCount(); ++k) {
            auto* item = ItemAt(k);
            const int slot = list->realIndex() - static_cast<int>(listObj->childCount()) + 1 + static_cast<int>(k);
            if (!item->sceneObject()->activeSelf()) {
                EXPECT_GE(slot, layout.items) << "only slots past the data are inactive";
                continue;
            }
            if (expected < 0) expected = item->Index();
            EXPECT_EQ(item->Index(), expected) << "child " << k;
            EXPECT_EQ(item->Index(), slot) << "child " << k;
            const Vector2 at = item->transform().asRectNode()->anchoredPosition();
            const Vector2 want = PlaceOf(item->Index());
            EXPECT_NEAR(at.x, want.x, 0.01) << "child " << k << " index " << item->Index();
            EXPECT_NEAR(at.y, want.y, 0.01) << "child " << k << " index " << item->Index();
            ++expected;
        }
        const float slots = static_cast<float>(list->realIndex() / layout.cc + 1);
        if (layout.vertical) {
            EXPECT_NEAR(list->ContentSize().y, slots * H, 0.01);
            EXPECT_NEAR(content->size().y, slots * H, 0.01);
        } else {
            EXPECT_NEAR(list->ContentSize().x, slots * W, 0.01);
            EXPECT_NEAR(content->size().x, slots * W, 0.01);
        }
    }

    testsupport::TempDir tmp{"scroll-list-" + std::to_string(::getpid())};
    std::vector<std::string> errors;
    std::uint64_t logId = 0;
    std::unique_ptr<Engine> eng;
    lua::LuaEnv* env = nullptr;
    Layout layout{};
    SceneObject* view = nullptr;
    SceneObject* listObj = nullptr;
    ScrollView* scrollView = nullptr;
    RectNode* content = nullptr;
    GridLayoutGroup* grid = nullptr;
    ScrollList* list = nullptr;
};

}  // namespace ardel::scrolltest
