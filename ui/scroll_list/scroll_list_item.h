#pragma once
// One item object of a ScrollList: it carries the data index and the data
// item it shows and its selection state, and hands them to its script
// instance ("OnInit", "OnSelectChange", "OnData", "OnDestroy"). Its toggle,
// in the list's toggle group, turns a tap into the list's selection.
#include <cstdint>
#include <functional>
#include <string>

#include "bridge/lua_ref.h"
#include "core/script_component.h"
#include "engine/scene/component.h"
#include "engine/ui/toggle.h"

namespace ardel::Components {
class ScrollList;
}

namespace ardel::Assets::Scripts::Components {

class ScrollListItem : public engine::Component, public ILuaComponent {
public:
    using OnChangeDelegate = std::function<void(std::int32_t index)>;
    // Script functions of shape (self) and (self, boolean).
    using LuaCallbackDelegate = lua::LuaFunction;
    using LuaCallbackBoolDelegate = lua::LuaFunction;

    std::string luaScriptName;  // serialized: set in the template

    // --- ILuaComponent
    const std::string& scriptName() const override { return luaScriptName; }
    const lua::LuaTable& luaScriptObj() const override { return m_luaScriptObj; }
    void SetLuaScriptObj(lua::LuaTable instance) override { m_luaScriptObj = std::move(instance); }
    engine::Component* csCompObj() const override { return m_csCompObj.get(); }
    void SetCsCompObj(engine::Component* host) override { m_csCompObj = engine::Handle<engine::Component>(host); }
    bool IsKindOf(const lua::LuaTable& self, const std::string& className) const override;

    // Joins the list: takes (or adds) the toggle, puts it in `group`, and
    // reports a tap that turns it on through `onChange`; then "OnInit".
    void Initialize(engine::ToggleGroup* group, OnChangeDelegate onChange);

    std::int32_t Index() const { return m_Index; }
    void SetIndex(std::int32_t index) { m_Index = index; }
    const lua::LuaRef& Data() const { return m_Data; }
    // Stores the data item, then "OnData".
    void SetData(lua::LuaRef data);
    bool IsSelected() const { return m_IsSelected; }
    // "OnSelectChange" only when the value changes.
    void SetIsSelected(bool selected);

    engine::Toggle* toggle() const { return m_toggle.get(); }
    engine::ToggleGroup* toggleGroup() const { return m_toggleGroup.get(); }

    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnInit();
    virtual void OnSelectChange();
    virtual void OnData();

private:
    friend class ardel::Components::ScrollList;
    void onValueChanged(bool isOn);
    // Marks the selection as the list sees it, toggle included (see .cpp).
    void MarkSelected(bool selected);

    OnChangeDelegate OnChange;
    engine::Handle<engine::Toggle> m_toggle;
    engine::Handle<engine::ToggleGroup> m_toggleGroup;
    std::uint64_t m_toggleListener = 0;
    lua::LuaTable m_luaScriptObj;
    engine::Handle<engine::Component> m_csCompObj;
    LuaCallbackDelegate m_luaOnInit;
    LuaCallbackBoolDelegate m_luaOnSelectChange;
    LuaCallbackDelegate m_luaOnData, m_luaOnDestroy;
    std::int32_t m_Index = -1;
    lua::LuaRef m_Data;
    bool m_IsSelected = false;
};

}  // namespace ardel::Assets::Scripts::Components
