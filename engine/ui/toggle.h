#pragma once
// A toggle is on or off; a click flips it. Its graphic (the check mark) is
// enabled exactly while it is on. Toggles in a group are exclusive: turning
// one on turns the others off, and unless the group allows switching off,
// a click cannot turn the last one off.
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace ardel::engine {

class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler, public SubmitHandler {
public:
    enum class ToggleTransition { None = 0, Fade = 1 };

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return m_isOn; }
    // Raises onValueChanged when the value changes.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    Graphic* graphic() const { return m_graphic.Get(sceneObject()); }
    void SetGraphic(Graphic* g);
    ObjectRef<Graphic>& graphicRef() { return m_graphic; }
    const ObjectRef<Graphic>& graphicRef() const { return m_graphic; }

    ToggleGroup* group() const { return m_group.Get(sceneObject()); }
    void SetGroup(ToggleGroup* group);
    ObjectRef<ToggleGroup>& groupRef() { return m_group; }
    const ObjectRef<ToggleGroup>& groupRef() const { return m_group; }

    void OnPointerClick(PointerEventData& data) override;
    // Return on the selected toggle flips it as a click does.
    void OnSubmit(BaseEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();
    void JoinGroup(ToggleGroup* group, bool applyValue);

    bool m_isOn = false;
    ObjectRef<Graphic> m_graphic;
    ObjectRef<ToggleGroup> m_group;
    Handle<ToggleGroup> m_joined;  // the group this toggle is registered with
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    // Turns every other toggle of the group off (raising their events when notify).
    void NotifyToggleOn(Toggle& toggle, bool notify = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool notify = true);
    // Live toggles registered with the group, in registration order.
    std::vector<Toggle*> toggles() const;

    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // One toggle on when switching off is not allowed; never more than one.
    void EnsureValidState();

    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }

private:
    std::vector<Handle<Toggle>> m_toggles;
};

}  // namespace ardel::engine
