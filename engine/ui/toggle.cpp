/*
 * Switches an on/off value by click, submit or script and lets a group keep its members exclusive.
 * Set stores the value, then tells the joined group, which sets the others off; the nested calls
 * end because an unchanged value returns at once. Membership follows the live state: OnEnable or
 * Start joins, OnDisable and OnDestroy leave.
 */
#include "engine/ui/toggle.h"

#include <algorithm>

namespace ardel::engine {

void Toggle::SetGraphic(Graphic* g) {
    m_graphic.Set(g);
    ShowGraphic();
}

void Toggle::SetGroup(ToggleGroup* group) {
    m_group.Set(group);
    JoinGroup(group, true);
}

void Toggle::JoinGroup(ToggleGroup* group, bool applyValue) {
    if (ToggleGroup* old = m_joined.get(); old && old != group) old->UnregisterToggle(*this);
    m_joined = nullptr;
    if (!group || !isActiveAndEnabled()) return;
    // Must come before the others are told to go off: each of them asks AnyTogglesOn, and without
    // this toggle in the list the last one would refuse.
    group->RegisterToggle(*this);
    m_joined = group;
    if (applyValue && m_isOn && group->isActiveAndEnabled()) group->NotifyToggleOn(*this);
}

void Toggle::Set(bool on, bool notify) {
    if (m_isOn == on) return;
    // Stored before the group is asked. When B goes on while A is on, A then finds B on, goes off
    // and reports first; B reports after it.
    m_isOn = on;
    if (ToggleGroup* g = m_joined.get(); g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // The last toggle on in a group that does not allow switching off stays on.
        if (m_isOn || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            // Going on gives false and continues to the event below. A refused switch-off gives
            // true and returns with the value back on and no event.
            const bool changed = !on;  // false when it was refused going off: no event then
            m_isOn = true;
            g->NotifyToggleOn(*this, notify);
            if (changed) {
                ShowGraphic();
                return;
            }
        }
    }
    ShowGraphic();
    if (notify) onValueChanged.Invoke(m_isOn);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic()) g->SetEnabled(m_isOn);
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left) return;
    if (!IsInteractable()) return;
    SetIsOn(!m_isOn);
}

void Toggle::OnSubmit(BaseEventData&) {
    if (IsInteractable()) SetIsOn(!m_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // Joins without applying the value, so enabling a toggle leaves its siblings as they are.
    JoinGroup(group(), false);
    ShowGraphic();
}

void Toggle::OnDisable() {
    JoinGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::Start() {
    // Scene references resolve once the whole tree exists.
    if (!m_joined) JoinGroup(group(), false);
    ShowGraphic();
}

void Toggle::OnDestroy() { JoinGroup(nullptr, false); }

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    for (const auto& h : m_toggles) {
        if (h == &toggle) return;
    }
    m_toggles.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    // Also drops handles whose toggle is gone.
    std::erase_if(m_toggles, [&](const Handle<Toggle>& h) { return h == &toggle || !h; });
}

// Builds a new list, so a listener that changes membership does not disturb the caller's loop.
std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& h : m_toggles) {
        if (Toggle* t = h.get()) out.push_back(t);
    }
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
    for (Toggle* t : toggles()) {
        if (t == &toggle) continue;
        if (notify) {
            t->SetIsOn(false);
        } else {
            t->SetIsOnWithoutNotify(false);
        }
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : toggles()) {
        if (t->isOn()) return true;
    }
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles()) {
        if (t->isOn()) out.push_back(t);
    }
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    auto on = ActiveToggles();
    return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool allowed = allowSwitchOff;
    // Lifted for the loop, or the last toggle on would refuse to go off.
    allowSwitchOff = true;
    for (Toggle* t : toggles()) {
        if (notify) {
            t->SetIsOn(false);
        } else {
            t->SetIsOnWithoutNotify(false);
        }
    }
    allowSwitchOff = allowed;
}

void ToggleGroup::EnsureValidState() {
    auto all = toggles();
    if (!allowSwitchOff && !AnyTogglesOn() && !all.empty()) {
        all.front()->SetIsOn(true);
        NotifyToggleOn(*all.front());
    }
    auto on = ActiveToggles();
    // Keeps the first in registration order: with A, C and D on, C and D go off.
    for (std::size_t i = 1; i < on.size(); ++i) on[i]->SetIsOn(false);
}

}  // namespace ardel::engine
