/*
 * Keeps the pointer, press and selection flags of a control, derives a single state from them and
 * shows it on a target graphic by tint or sprite. The event handlers set a flag and call
 * EvaluateAndApply, which leads through DoStateTransition to ApplyTint or ApplySprite. Those two
 * remember which graphic they changed and how it looked before. RestoreTarget undoes that, and has
 * to run before the target or the transition is replaced.
 */
#include "engine/ui/selectable.h"

#include <unordered_map>
#include <utility>

#include "engine/scene/scene_object.h"

namespace ardel::engine {

namespace {
struct SpriteTarget {
    Selectable::SpriteGetter get;
    Selectable::SpriteSetter set;
};
std::unordered_map<std::string, SpriteTarget>& SpriteTargets() {
    // Built on first use, so registering from another file's static initialiser works whatever the
    // initialisation order.
    static std::unordered_map<std::string, SpriteTarget> targets;
    return targets;
}
const SpriteTarget* SpriteTargetOf(const Graphic& g) {
    auto& targets = SpriteTargets();
    auto it = targets.find(std::string(g.className()));
    // The pointer stays good when later registrations rehash the map, since its elements do not
    // move.
    return it == targets.end() ? nullptr : &it->second;
}
// Alpha is scaled along with the colour channels.
Color Times(const Color& c, float m) { return {c.r * m, c.g * m, c.b * m, c.a * m}; }
}  // namespace

void Selectable::RegisterSpriteTarget(std::string className, SpriteGetter get, SpriteSetter set) {
    // Registering a class name again replaces its earlier pair.
    SpriteTargets()[std::move(className)] = SpriteTarget{std::move(get), std::move(set)};
}

void Selectable::SetInteractable(bool on) {
    if (m_interactable == on) return;
    m_interactable = on;
    // Otherwise a control made interactable again could show as pressed from an old press.
    if (!on) m_pointerDown = false;
    EvaluateAndApply();
}

bool Selectable::IsInteractable() const { return m_interactable && isActiveAndEnabled(); }

void Selectable::SetTransition(Transition t) {
    if (m_transition == t) return;
    // Must come before the switch: the new transition may never touch what the old one changed,
    // and a tint would stay behind.
    RestoreTarget();
    m_transition = t;
    EvaluateAndApply();
}

void Selectable::SetTargetGraphic(Graphic* g) {
    RestoreTarget();
    m_targetGraphic.Set(g);
    EvaluateAndApply();
}

void Selectable::SetColors(const ColorBlock& c) {
    m_colors = c;
    EvaluateAndApply();
}

void Selectable::SetSpriteState(const SpriteState& s) {
    m_spriteState = s;
    EvaluateAndApply();
}

// The order of the tests is the priority. A press shows only while the pointer is inside; leaving
// with the button held keeps m_pointerDown, so coming back shows Pressed again. Selected wins over
// Highlighted.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_pointerDown && m_pointerInside) return SelectionState::Pressed;
    if (m_hasSelection) return SelectionState::Selected;
    if (m_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_pointerInside = true;
    EvaluateAndApply();
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_pointerInside = false;
    EvaluateAndApply();
}

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left) return;
    m_pointerDown = true;
    EvaluateAndApply();
}

void Selectable::OnPointerUp(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left) return;
    m_pointerDown = false;
    EvaluateAndApply();
}

void Selectable::OnSelect(BaseEventData&) {
    m_hasSelection = true;
    EvaluateAndApply();
}

void Selectable::OnDeselect(BaseEventData&) {
    m_hasSelection = false;
    EvaluateAndApply();
}

void Selectable::Awake() {
    // Without a target given, the graphic on the same object.
    if (m_targetGraphic.path().empty() && !m_targetGraphic.Get(sceneObject())) {
        // A target given by a path that does not resolve yet is left as it is, not replaced.
        m_targetGraphic.Set(sceneObject()->GetComponent<Graphic>());
    }
}

void Selectable::OnEnable() { EvaluateAndApply(); }

void Selectable::OnDisable() {
    m_pointerInside = m_pointerDown = m_hasSelection = false;
    // Called directly because EvaluateAndApply does nothing once the component is inactive.
    RestoreTarget();
}

void Selectable::EvaluateAndApply() {
    // Settings changed while inactive are only stored; OnEnable applies them. The Disabled look
    // therefore comes from m_interactable alone.
    if (!isActiveAndEnabled()) return;
    DoStateTransition(currentSelectionState());
}

void Selectable::DoStateTransition(SelectionState state) {
    switch (m_transition) {
        case Transition::None:
            break;
        case Transition::ColorTint: {
            const Color* c = &m_colors.normalColor;
            switch (state) {
                case SelectionState::Normal: break;
                case SelectionState::Highlighted: c = &m_colors.highlightedColor; break;
                case SelectionState::Pressed: c = &m_colors.pressedColor; break;
                case SelectionState::Selected: c = &m_colors.selectedColor; break;
                case SelectionState::Disabled: c = &m_colors.disabledColor; break;
            }
            ApplyTint(Times(*c, m_colors.colorMultiplier));
            break;
        }
        case Transition::SpriteSwap: {
            // Stays null for Normal and for states without a sprite of their own; ApplySprite then
            // shows the original one.
            std::shared_ptr<Sprite> sprite;
            switch (state) {
                case SelectionState::Normal: break;
                case SelectionState::Highlighted: sprite = m_spriteState.highlightedSprite; break;
                case SelectionState::Pressed: sprite = m_spriteState.pressedSprite; break;
                case SelectionState::Selected: sprite = m_spriteState.selectedSprite; break;
                case SelectionState::Disabled: sprite = m_spriteState.disabledSprite; break;
            }
            ApplySprite(sprite);
            break;
        }
    }
}

void Selectable::ApplyTint(const Color& tint) {
    Graphic* g = targetGraphic();
    if (!g) return;
    // First contact with this graphic: the previous one gets its colour back, and this one's
    // colour is recorded before any tint touches it.
    if (!(m_tinted == g)) {
        RestoreTarget();
        m_tinted = g;
        m_baseColor = g->color();
    } else if (g->color() != m_appliedColor) {
        // Someone else recoloured the graphic: that is its colour from now on.
        m_baseColor = g->color();
    }
    // Tinted from the base, not from the current colour, so tints do not pile up: base 1 with tint
    // 0.8 and then 0.5 ends at 0.5, not 0.4.
    m_appliedColor = m_baseColor * tint;
    g->SetColor(m_appliedColor);
}

void Selectable::ApplySprite(const std::shared_ptr<Sprite>& sprite) {
    Graphic* g = targetGraphic();
    if (!g) return;
    const SpriteTarget* target = SpriteTargetOf(*g);
    // Graphics whose class has no registered accessors keep their sprite.
    if (!target) return;
    if (!(m_swapped == g)) {
        RestoreTarget();
        m_swapped = g;
        // Read only once per graphic; on a later call the getter could return a sprite set by this
        // control.
        m_baseSprite = target->get(*g);
    }
    target->set(*g, sprite ? sprite : m_baseSprite);
}

void Selectable::RestoreTarget() {
    // The colour goes back only if it is still the one applied here, so a colour set by other code
    // survives. A graphic that no longer exists gives null and is skipped.
    if (Graphic* g = m_tinted.get(); g && g->color() == m_appliedColor) g->SetColor(m_baseColor);
    m_tinted = nullptr;
    if (Graphic* g = m_swapped.get()) {
        if (const SpriteTarget* target = SpriteTargetOf(*g)) target->set(*g, m_baseSprite);
    }
    // With both handles cleared, a second call changes nothing.
    m_swapped = nullptr;
    m_baseSprite.reset();
}

}  // namespace ardel::engine
