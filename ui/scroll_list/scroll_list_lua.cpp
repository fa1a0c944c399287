// Script bindings of the recycling scroll list.
//   local list = content:GetComponent("Components.ScrollList")
//   list.ItemRender = template            -- a Template asset: re-creates the item objects
//   list.DataProvider = { "a", "b", ... } -- referred to, not copied
//   list.OnChange:AddListener(function(index) ... end)
//   list.SelectedIndex = 3
// Item scripts define OnInit(self), OnSelectChange(self, selected),
// OnData(self) and OnDestroy(self); a list script may define
// UpdateChildren(self, index, itemNode), which then fills every item itself.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/stack_check.h"
#include "ui/scroll_list/scroll_list.h"
#include "ui/scroll_list/scroll_list_data.h"
#include "ui/scroll_list/scroll_list_driver.h"
#include "ui/scroll_list/scroll_list_item.h"

namespace ardel {

namespace {

using Components::ScrollList;
using Components::Driver::ScrollListDriver;
using Components::Driver::TransformDriver;
using Assets::Scripts::Components::ScrollListItem;

// The list's OnChange as scripts hold it: it refers to its list weakly.
struct ListChangeEvent {
    // A handle and not a pointer, because a script may keep the event object longer than the list
    // lives.
    engine::Handle<ScrollList> list;
    ScrollList::OnListChangeEvent& event() const {
        ScrollList* l = list.get();
        // Each bound operation on the event comes through here, so using it after the list is gone
        // raises an error instead of touching a dead object.
        if (!l) throw std::runtime_error("the ScrollList of this event has been destroyed");
        return l->OnChange;
    }
};

// Adding and removing both build their key here from the same three parts. That is what lets a
// script remove a listener by passing its function again, without keeping the number that
// AddListener returned.
engine::UiListenerKey KeyOf(const lua::ListenerIdentity& id) { return {id.target, id.function, id.scope}; }

// nil is "no list"; anything else must be a table.
lua::LuaTable TableOrEmpty(lua::LuaRef value, const char* what) {
    // The empty table returned for nil has no Lua table behind it, so assigning nil to
    // DataProvider clears the list's data; a number or a string is refused.
    if (value.type() == LUA_TNIL) return {};
    if (value.type() != LUA_TTABLE) throw std::invalid_argument(std::string(what) + " takes a list table or nil");
    return lua::LuaTable(std::move(value));
}

// A value the native side keeps for the script.
lua::LuaRef Kept(lua::LuaRef value) {
    // Taken by value, so the mark goes on the reference that the component will then own.
    value.MakeCallback();
    return value;
}

}  // namespace

namespace Components::ScrollListData {

lua::LuaRef At(const lua::LuaTable& data, std::int32_t index) {
    const std::size_t length = data.Length();
    // The sign is tested first, so the cast only ever sees a non-negative index. With three items,
    // index 2 passes, while 3 and -1 throw.
    if (index < 0 || static_cast<std::size_t>(index) >= length) {
        throw std::out_of_range("ScrollList: data index " + std::to_string(index) + " is out of range (" +
                                std::to_string(length) + " data items)");
    }
    // Native indices start at 0 and Lua's at 1: index 2 reads element 3.
    auto value = data.Get<lua::LuaRef>(index + 1);
    value.MakeCallback();
    return value;
}

void CopyInto(lua::LuaTable& own, const lua::LuaTable& source) {
    lua_State* L = source.state();
    // Without a state there is nothing to read, so own keeps what it held.
    if (!L) return;
    ARDEL_LUA_STACK_CHECK(L, 0);
    // A table belongs to one Lua state, so an own table from a different state is replaced by a
    // new one, not reused.
    if (!own.valid() || own.state() != L) {
        lua_newtable(L);
        own = lua::LuaTable(L, -1);
        own.MakeCallback();
        // The reference now held by own keeps the new table alive, so its stack slot can go.
        lua_pop(L, 1);
    }
    // This must come before the clearing loop, which would otherwise wipe the source before it is
    // read.
    if (source.pointer() == own.pointer()) return;  // copying into itself changes nothing
    own.Push(L);
    const int target = lua_gettop(L);
    // Clears the old elements first, so that a shorter source leaves no tail: {a, b, c} refilled
    // from {x} ends with length 1. Going from the end down keeps the remainder a proper sequence
    // at each step. Only keys 1 to the length are touched.
    for (auto i = static_cast<int>(lua_objlen(L, target)); i >= 1; --i) {
        lua_pushnil(L);
        lua_rawseti(L, target, i);
    }
    source.Push(L);
    // The target is addressed by its absolute index because the source now lies above it on the
    // stack.
    const auto n = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        // Pops the element it stores, which puts the source back at -1 for the next round. Raw
        // access bypasses metamethods on both tables.
        lua_rawseti(L, target, i);
    }
    // Removes the source and the target, restoring the stack height that the check at the top
    // demands.
    lua_pop(L, 2);
}

std::int32_t IndexOf(const lua::LuaTable& data, const lua::LuaRef& value) {
    lua_State* L = data.state();
    // A list that was never given data has no state, and so holds no match.
    if (!L) return -1;
    ARDEL_LUA_STACK_CHECK(L, 0);
    std::int32_t found = -1;
    data.Push(L);
    value.Push(L);
    // From here the data table is at -2 and the sought value at -1.
    const auto n = static_cast<std::int32_t>(lua_objlen(L, -2));
    // Ends at the first hit, so duplicates resolve to the lowest index: searching {"a", "b", "b"}
    // for "b" stops at i = 2 and returns 1.
    for (std::int32_t i = 1; i <= n && found < 0; ++i) {
        lua_rawgeti(L, -2, i);
        // The pushed element has moved the sought value to -2. Raw equality ignores __eq, so two
        // tables match only when they are the same table, even if their contents are equal.
        if (lua_rawequal(L, -1, -2)) found = i - 1;
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return found;
}

}  // namespace Components::ScrollListData

// Publishes the event, both drivers, the item and the list to scripts. Each base declared here
// comes before the class that derives from it. The class names must stay equal to those in
// RegisterScrollListClasses, since scripts use them to look components up.
void RegisterScrollListBindings() {
    lua::Class<ListChangeEvent>("Components.ScrollList.OnListChangeEvent")
        .Method("AddListener",
                [](ListChangeEvent& e, lua::Callback<void(std::int32_t)> cb) {
                    if (!cb) throw std::invalid_argument("AddListener needs a function");
                    // The listener number goes out as a double, the usual Lua number type, which
                    // is exact up to 2^53.
                    return static_cast<double>(e.event().AddListener(std::move(cb.fn), KeyOf(cb.identity)));
                })
        .Params("callback!")
        .Method("RemoveListener", [](ListChangeEvent& e, lua::Callback<void(std::int32_t)> cb) {
            // Only the identity of the passed function matters here; the callable itself is not
            // used.
            return e.event().RemoveListener(KeyOf(cb.identity));
        })
        .Params("callback")
        .Method("RemoveAllListeners", [](ListChangeEvent& e) { e.event().RemoveAllListeners(); })
        .Method("Invoke", [](ListChangeEvent& e, std::int32_t index) { e.event().Invoke(index); })
        .Params("index")
        .Property("listenerCount", [](const ListChangeEvent& e) { return static_cast<double>(e.event().listenerCount()); });

    lua::Class<TransformDriver>("Components.Driver.TransformDriver")
        .Base<engine::Component>()
        .Method<&TransformDriver::StartChange>("StartChange")
        .Method<&TransformDriver::OnChange>("OnChange")
        .Property("isChanging", &TransformDriver::isChanging);

    lua::Class<ScrollListDriver>("Components.Driver.ScrollListDriver")
        .Base<TransformDriver>()
        .Property("scrollList", &ScrollListDriver::scrollList);

    // Script values are handed out as clones, so the component keeps its own reference whatever
    // the script does with the one it gets. Setting Data or IsSelected goes through the item's
    // setters and can therefore call back into its script, whereas setting Index only stores the
    // number.
    lua::Class<ScrollListItem>("Assets.Scripts.Components.ScrollListItem")
        .Base<engine::Component>()
        .Property("luaScriptName", [](const ScrollListItem& c) { return c.luaScriptName; })
        .Property("scriptName", &ScrollListItem::scriptName)
        .Property("luaScriptObj", [](const ScrollListItem& c) { return c.luaScriptObj().Clone(); },
                  [](ScrollListItem& c, lua::LuaTable t) { c.SetLuaScriptObj(std::move(t)); })
        .Property("csCompObj", &ScrollListItem::csCompObj, &ScrollListItem::SetCsCompObj)
        .Method<&ScrollListItem::IsKindOf>("IsKindOf")
        .Params("luaScriptObj, className")
        .Method("Initialize", [](ScrollListItem& c, engine::ToggleGroup* group, std::function<void(std::int32_t)> onChange) {
            // Runs the item's "OnInit" before returning, and replaces the toggle listener left by
            // an earlier call.
            c.Initialize(group, std::move(onChange));
        })
        .Params("group, onChange")
        .Property("Index", &ScrollListItem::Index, &ScrollListItem::SetIndex)
        .Property("Data", [](const ScrollListItem& c) { return c.Data().Clone(); },
                  [](ScrollListItem& c, lua::LuaRef data) { c.SetData(Kept(std::move(data))); })
        .Property("IsSelected", &ScrollListItem::IsSelected, &ScrollListItem::SetIsSelected)
        .Property("toggle", &ScrollListItem::toggle)
        .Property("toggleGroup", &ScrollListItem::toggleGroup);

    // Each read of OnChange makes a new event object, but they all lead to the list's single
    // event, so a listener added through one can be removed through another. Assigning ItemRender
    // or ViewRowOrCol re-creates the item objects; assigning ItemCount does not lay the list out
    // again.
    lua::Class<ScrollList>("Components.ScrollList")
        .Base<engine::Component>()
        .Property("luaScriptName", [](const ScrollList& c) { return c.luaScriptName; })
        .Property("scriptName", &ScrollList::scriptName)
        .Property("luaScriptObj", [](const ScrollList& c) { return c.luaScriptObj().Clone(); },
                  [](ScrollList& c, lua::LuaTable t) { c.SetLuaScriptObj(std::move(t)); })
        .Property("csCompObj", &ScrollList::csCompObj, &ScrollList::SetCsCompObj)
        .Method<&ScrollList::IsKindOf>("IsKindOf")
        .Params("luaScriptObj, className")
        .Property("ItemRender", &ScrollList::ItemRender,
                  [](ScrollList& c, std::shared_ptr<engine::Template> t) { c.SetItemRender(std::move(t)); })
        .Property("ViewRowOrCol", &ScrollList::ViewRowOrCol, &ScrollList::SetViewRowOrCol)
        .Property("DefaultViewRowOrCol", &ScrollList::DefaultViewRowOrCol, &ScrollList::SetDefaultViewRowOrCol)
        .Property("ItemCount", &ScrollList::ItemCount, &ScrollList::SetItemCount)
        .Property("DataProvider", [](const ScrollList& c) { return c.DataProvider().Clone(); },
                  [](ScrollList& c, lua::LuaRef data) { c.ShareDataProvider(TableOrEmpty(std::move(data), "DataProvider")); })
        .Property("SelectedIndex", &ScrollList::SelectedIndex, &ScrollList::SetSelectedIndex)
        .Property("SelectedItem", &ScrollList::SelectedItem, &ScrollList::SetSelectedItem)
        .Property("ContentSize", &ScrollList::ContentSize)
        .Property("ScrollSize", &ScrollList::ScrollSize)
        .Property("OnChange", [](ScrollList& c) { return std::make_shared<ListChangeEvent>(ListChangeEvent{&c}); })
        .Method<&ScrollList::SetDataProvider>("SetDataProvider")
        .Params("sourceData")
        .Method<&ScrollList::StartDoInitChildren>("StartDoInitChildren")
        .Method<&ScrollList::ResetAll>("ResetAll")
        // What the list stands at, for tools and tests.
        .Property("viewCount", &ScrollList::viewCount)
        .Property("realIndex", &ScrollList::realIndex)
        .Property("hasInit", &ScrollList::hasInit)
        .Property("recyclingSteps", [](const ScrollList& c) { return static_cast<double>(c.recyclingSteps()); });
}

}  // namespace ardel
