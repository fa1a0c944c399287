#pragma once
// A recycling scroll list: a long list of data items shown in a scroll view
// by a small fixed pool of item objects made from a template. The items are
// laid out once by the grid layout group; while the content scrolls, the row
// (column) that has left the visible area moves to the other end and shows
// the data of its new place. docs/scroll-list.md has the arrangement of
// objects it expects and the geometry.
//
// The list object carries ScrollList, a GridLayoutGroup, a ToggleGroup and a
// ScrollListDriver; its parent carries the ScrollView; the item objects are
// its children, each with a ScrollListItem.
//
// Names: what scenes and scripts see keeps the framework's spelling
// (`mItemCount`, `luaScriptName`, `OnChange`, the script properties bound in
// scroll_list_lua.cpp); C++-only members are m_camelCase. The Lua table work
// (reading, copying and searching the data list) is in scroll_list_lua.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/lua_ref.h"
#include "core/script_component.h"
#include "engine/assets/assets.h"
#include "engine/scene/component.h"
#include "engine/tasks/frame_task.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_event.h"
#include "ui/scroll_list/scroll_list_item.h"

namespace ardel::Components::Driver {
class ScrollListDriver;
}

namespace ardel::Components {

class ScrollList : public engine::Component, public ILuaComponent {
public:
    using ScrollListItem = Assets::Scripts::Components::ScrollListItem;
    // Listeners take the new selected index.
    using OnListChangeEvent = engine::UiEvent<std::int32_t>;
    // The script's (self, index, item node) filling function.
    using LuaUpdateChildrenDelegate = lua::LuaFunction;

    std::string luaScriptName;  // serialized: the script class to bind, empty for none
    std::int32_t mItemCount = 10;
    OnListChangeEvent OnChange;

    ~ScrollList() override;

    // --- ILuaComponent
    const std::string& scriptName() const override { return luaScriptName; }
    const lua::LuaTable& luaScriptObj() const override { return m_luaScriptObj; }
    void SetLuaScriptObj(lua::LuaTable instance) override { m_luaScriptObj = std::move(instance); }
    engine::Component* csCompObj() const override { return m_csCompObj.get(); }
    void SetCsCompObj(engine::Component* host) override { m_csCompObj = engine::Handle<engine::Component>(host); }
    bool IsKindOf(const lua::LuaTable& self, const std::string& className) const override;

    // --- the list's interface
    const std::shared_ptr<engine::Template>& ItemRender() const { return m_itemRender; }
    // Stores the template and re-creates the item objects.
    void SetItemRender(std::shared_ptr<engine::Template> itemRender);
    std::int32_t ViewRowOrCol() const { return m_viewRowOrCol; }
    // Stores the count and re-creates the item objects.
    void SetViewRowOrCol(std::int32_t rows);
    std::int32_t DefaultViewRowOrCol() const { return m_defaultViewRowOrCol; }
    void SetDefaultViewRowOrCol(std::int32_t rows) { m_defaultViewRowOrCol = rows; }
    std::int32_t ItemCount() const { return mItemCount; }
    // Does not re-lay the list.
    void SetItemCount(std::int32_t count) { mItemCount = count; }
    // A script list table (1-based). The script property `DataProvider` sets
    // it through ShareDataProvider, which refers to the caller's table (later
    // edits by the script show); SetDataProvider copies the elements into a
    // table of the list's own first and shares that.
    const lua::LuaTable& DataProvider() const { return m_dataProvider; }
    void ShareDataProvider(lua::LuaTable data);
    void SetDataProvider(const lua::LuaTable& sourceData);
    std::int32_t SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(std::int32_t value);
    // Empty when nothing is selected; std::out_of_range past the data.
    lua::LuaRef SelectedItem() const;
    // Selects the first index holding the value (-1 when absent).
    void SetSelectedItem(const lua::LuaRef& value);
    engine::Vector2 ContentSize() const { return m_contentSize; }
    engine::Vector2 ScrollSize() const { return m_scrollSize; }
    void StartDoInitChildren();
    // Re-places every item object at the start of the data.
    void ResetAll();

    // --- state, for tools and tests
    std::int32_t viewCount() const { return m_viewCount; }
    std::int32_t realIndex() const { return m_realIndex; }
    bool hasInit() const { return m_hasInit; }
    std::size_t childrenCount() const { return m_children.size(); }
    // How often the recycling step ran (each scroll notification runs it once).
    std::uint64_t recyclingSteps() const { return m_recyclingSteps; }

    void Awake() override;
    void OnDestroy() override;

private:
    friend class Driver::ScrollListDriver;

    void CreateChildren();
    void ResizeList();
    engine::FrameTask InitChildren();
    // Fills one item object with the data at `index` (or hands it to the
    // script's "UpdateChildren").
    void UpdateChildren(std::int32_t index, engine::RectNode& trans);
    // The recycling step, on every position change of the scroll view.
    void OnScrolled();
    void RecycleFirstToEnd(bool vertical, engine::Vector2 last);
    void RecycleLastToStart(bool vertical, engine::Vector2 first, std::int32_t firstIndex);
    void RebuildChildren();
    void ItemSelectCallback(std::int32_t index) { SetSelectedIndex(index); }
    void CallDriver();
    std::int32_t ConstraintCount();

    // The pieces the list works with; looked up at creation, and again when
    // one was missing then (a script may add them after the list). A piece
    // still missing is an error naming it.
    void FindPieces();
    engine::RectNode& contentRect();
    engine::GridLayoutGroup& gridLayoutGroup();
    engine::ScrollView& scrollView();
    engine::ToggleGroup& itemGroup();
    Driver::ScrollListDriver& transformDriver();

    lua::LuaTable m_luaScriptObj;
    engine::Handle<engine::Component> m_csCompObj;
    LuaUpdateChildrenDelegate m_luaUpdateChildren;
    std::int32_t m_viewRowOrCol = 2;
    std::int32_t m_viewCount = 0;
    std::int32_t m_defaultViewRowOrCol = -1;
    engine::Handle<engine::RectNode> m_contentRect;
    engine::Handle<engine::GridLayoutGroup> m_gridLayoutGroup;
    engine::Handle<engine::ScrollView> m_scrollView;
    engine::Handle<Driver::ScrollListDriver> m_transformDriver;
    bool m_hasInit = false;
    std::vector<engine::Handle<engine::RectNode>> m_children;
    engine::Vector2 m_startPosition;
    // The data index shown by the last item in m_children. The recycling
    // steps move it in a set order relative to the driver call and the
    // child re-read (see RecycleLastToStart); the order is observable
    // through the script's "UpdateChildren" and the driver, so keep it.
    std::int32_t m_realIndex = -1;
    std::int32_t m_selectedIndex = -1;
    lua::LuaTable m_dataProvider;
    lua::LuaTable m_ownData;  // what SetDataProvider copies into
    engine::Vector2 m_gridLayoutSize, m_gridLayoutPos;
    engine::Vector2 m_contentSize, m_scrollSize;
    engine::Handle<engine::ToggleGroup> m_itemGroup;
    // In the order of recording (ResetAll restores the child order in that order).
    std::vector<std::pair<engine::Handle<engine::RectNode>, engine::Vector2>> m_childAnchoredPositions;
    std::vector<std::pair<engine::Handle<engine::RectNode>, std::int32_t>> m_childSiblingIndices;
    std::shared_ptr<engine::Template> m_itemRender;
    engine::Handle<ScrollListItem> m_lastItem;
    // The recycling listener on the scroll view: one per list.
    engine::Handle<engine::ScrollView> m_listeningTo;
    std::uint64_t m_scrollListener = 0;
    std::uint64_t m_recyclingSteps = 0;
};

}  // namespace ardel::Components
