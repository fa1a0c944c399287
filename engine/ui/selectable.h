#pragma once
// The base of the widgets a pointer operates (button, toggle, slider): an
// interactable flag and a look per state. The state follows the pointer
// (enter, exit, press, release) and the selection (select, deselect):
//   disabled    not interactable (or the component is not live)
//   pressed     pressed and the pointer still inside
//   selected    the event system's selected object
//   highlighted the pointer inside
//   normal      otherwise
// A colour tint multiplies the target graphic's own colour by the state's
// colour; a sprite swap shows the state's sprite on the target graphic.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/object_ref.h"
#include "engine/ui/pointer_event.h"

namespace ardel::engine {

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1;
    bool operator==(const ColorBlock&) const = default;
};

// Sprites for the non-normal states; the normal look is the target's own sprite.
struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

class Selectable : public Component,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public SelectHandler,
                   public DeselectHandler {
public:
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2 };
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    // Shows a sprite on a graphic of one class ("Image"): the image widget
    // registers how; targets of other classes keep their look.
    using SpriteSetter = std::function<void(Graphic&, const std::shared_ptr<Sprite>&)>;
    using SpriteGetter = std::function<std::shared_ptr<Sprite>(const Graphic&)>;
    static void RegisterSpriteTarget(std::string className, SpriteGetter get, SpriteSetter set);

    bool interactable() const { return m_interactable; }
    void SetInteractable(bool on);
    // Interactable, and live.
    virtual bool IsInteractable() const;
    Transition transition() const { return m_transition; }
    void SetTransition(Transition t);
    Graphic* targetGraphic() const { return m_targetGraphic.Get(sceneObject()); }
    void SetTargetGraphic(Graphic* g);
    ObjectRef<Graphic>& targetGraphicRef() { return m_targetGraphic; }
    const ObjectRef<Graphic>& targetGraphicRef() const { return m_targetGraphic; }
    const ColorBlock& colors() const { return m_colors; }
    void SetColors(const ColorBlock& c);
    const SpriteState& spriteState() const { return m_spriteState; }
    void SetSpriteState(const SpriteState& s);

    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return m_pointerInside; }
    bool isPointerDown() const { return m_pointerDown; }
    bool hasSelection() const { return m_hasSelection; }

    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Applies the current state's look to the target graphic.
    void EvaluateAndApply();
    virtual void DoStateTransition(SelectionState state);

private:
    void ApplyTint(const Color& tint);
    void ApplySprite(const std::shared_ptr<Sprite>& sprite);
    void RestoreTarget();

    bool m_interactable = true;
    Transition m_transition = Transition::ColorTint;
    ObjectRef<Graphic> m_targetGraphic;
    ColorBlock m_colors;
    SpriteState m_spriteState;
    bool m_pointerInside = false, m_pointerDown = false, m_hasSelection = false;

    // What the target looked like before we changed it, to put back.
    Handle<Graphic> m_tinted;
    Color m_baseColor{1, 1, 1, 1};
    Color m_appliedColor{1, 1, 1, 1};
    Handle<Graphic> m_swapped;
    std::shared_ptr<Sprite> m_baseSprite;
};

}  // namespace ardel::engine
