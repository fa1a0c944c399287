#include "ui/scroll_list/scroll_list_item.h"

#include "engine/scene/scene_object.h"

namespace ardel::Assets::Scripts::Components {

bool ScrollListItem::IsKindOf(const lua::LuaTable& self, const std::string& className) const {
    return core::IsScriptKindOf(self, className);
}

void ScrollListItem::Awake() {
    if (luaScriptName.empty()) return;
    m_luaScriptObj = core::NewScriptInstance(luaScriptName, this);
    if (!m_luaScriptObj.valid()) return;
    m_luaScriptObj.SetHolder("ScrollListItem.luaScriptObj");
    m_luaOnInit = m_luaScriptObj.Get<lua::LuaFunction>("OnInit");
    m_luaOnSelectChange = m_luaScriptObj.Get<lua::LuaFunction>("OnSelectChange");
    m_luaOnData = m_luaScriptObj.Get<lua::LuaFunction>("OnData");
    m_luaOnDestroy = m_luaScriptObj.Get<lua::LuaFunction>("OnDestroy");
    m_luaOnInit.SetHolder("ScrollListItem.m_luaOnInit");
    m_luaOnSelectChange.SetHolder("ScrollListItem.m_luaOnSelectChange");
    m_luaOnData.SetHolder("ScrollListItem.m_luaOnData");
    m_luaOnDestroy.SetHolder("ScrollListItem.m_luaOnDestroy");
}

void ScrollListItem::OnDestroy() {
    // The references go even when "OnDestroy" fails: they must be released
    // before a reset disposes of the environment.
    struct ReleaseAtEnd {
        ScrollListItem* self;
        ~ReleaseAtEnd() {
            self->m_luaOnInit.Reset();
            self->m_luaOnSelectChange.Reset();
            self->m_luaOnData.Reset();
            self->m_luaOnDestroy.Reset();
            self->m_luaScriptObj.Reset();
            self->m_Data.Reset();
        }
    } releaseAtEnd{this};
    if (auto* t = m_toggle.get(); t && m_toggleListener) t->onValueChanged.RemoveListener(m_toggleListener);
    m_toggleListener = 0;
    OnChange = nullptr;
    if (m_luaOnDestroy.valid()) {
        auto fn = std::move(m_luaOnDestroy);
        fn.Call(m_luaScriptObj);
    }
}

void ScrollListItem::Initialize(engine::ToggleGroup* group, OnChangeDelegate onChange) {
    m_toggleGroup = group;
    OnChange = std::move(onChange);
    auto* t = sceneObject()->GetComponent<engine::Toggle>();
    if (!t) t = sceneObject()->AddComponent<engine::Toggle>();
    t->SetTransition(engine::Selectable::Transition::None);
    // Each measurement pass initializes again: one listener, not one per pass.
    if (auto* old = m_toggle.get(); old && m_toggleListener) old->onValueChanged.RemoveListener(m_toggleListener);
    m_toggle = t;
    m_toggleListener = t->onValueChanged.AddListener([h = engine::Handle<ScrollListItem>(this)](bool isOn) {
        if (auto* self = h.get()) self->onValueChanged(isOn);
    });
    t->SetGroup(group);
    OnInit();
}

void ScrollListItem::onValueChanged(bool isOn) {
    if (isOn && OnChange) OnChange(m_Index);
}

void ScrollListItem::SetData(lua::LuaRef data) {
    m_Data = std::move(data);
    OnData();
}

void ScrollListItem::SetIsSelected(bool selected) {
    if (m_IsSelected == selected) return;
    m_IsSelected = selected;
    OnSelectChange();
}

void ScrollListItem::MarkSelected(bool selected) {
    m_IsSelected = selected;
    // The toggle follows the mark without events. Otherwise an item object
    // recycled to another index keeps its toggle on, and a tap on it (a
    // toggle that is on and the last one on in its group) selects nothing.
    if (auto* t = m_toggle.get(); t && t->isOn() != selected) {
        auto* g = m_toggleGroup.get();
        const bool allow = g ? g->allowSwitchOff : false;
        if (g) g->allowSwitchOff = true;
        t->SetIsOnWithoutNotify(selected);
        if (g) g->allowSwitchOff = allow;
    }
    OnSelectChange();
}

void ScrollListItem::OnInit() {
    if (m_luaOnInit.valid()) m_luaOnInit.Call(m_luaScriptObj);
}

void ScrollListItem::OnSelectChange() {
    if (m_luaOnSelectChange.valid()) m_luaOnSelectChange.Call(m_luaScriptObj, m_IsSelected);
}

void ScrollListItem::OnData() {
    if (m_luaOnData.valid()) m_luaOnData.Call(m_luaScriptObj);
}

}  // namespace ardel::Assets::Scripts::Components
