#pragma once
// A scroll view moves its content (a rect node, usually a child of the
// viewport) under the viewport by dragging, the wheel and a glide after the
// release. Bounds are the content's rect and the viewport's rect, both in
// the viewport's local space; a content smaller than the viewport counts as
// the viewport's size.
//   unrestricted  the content goes anywhere
//   elastic       past an edge it moves less the further it goes and springs back
//   clamped       it stops at the edges
// onValueChanged carries the normalized position whenever the content has
// moved (or the bounds changed), once per frame in LateUpdate.
#include "engine/scene/component.h"
#include "engine/ui/object_ref.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_event.h"

namespace ardel::engine {

class ScrollView : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds the spring back takes, roughly
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    // Content units per unit of wheel movement. A wheel notch is one unit,
    // so the default moves about three lines of text, as desktops do.
    static constexpr float kDefaultScrollSensitivity = 48.0f;
    float scrollSensitivity = kDefaultScrollSensitivity;
    UiEvent<Vector2> onValueChanged;

    RectNode* content() const { return m_content.Get(sceneObject()); }
    void SetContent(RectNode* r) { m_content.Set(r); }
    ObjectRef<RectNode>& contentRef() { return m_content; }
    const ObjectRef<RectNode>& contentRef() const { return m_content; }
    // The viewport given, or the scroll view's own rect.
    RectNode* viewport() const;
    void SetViewport(RectNode* r) { m_viewport.Set(r); }
    ObjectRef<RectNode>& viewportRef() { return m_viewport; }
    const ObjectRef<RectNode>& viewportRef() const { return m_viewport; }

    // Content units per second.
    Vector2 velocity() const { return m_velocity; }
    void SetVelocity(Vector2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = {}; }
    bool dragging() const { return m_dragging; }

    // 0 shows the content's left (bottom) edge at the viewport's, 1 its right (top) edge.
    Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    // A positive wheel y (away from the user) shows what lies above.
    void OnScroll(PointerEventData& data) override;

    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    void UpdateBounds() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    void SetNormalizedPosition(float value, int axis);
    float NormalizedPosition(int axis) const;
    bool LocalCursor(const PointerEventData& data, Vector2& out) const;
    void UpdatePrevData();

    ObjectRef<RectNode> m_content, m_viewport;
    Vector2 m_velocity;
    bool m_dragging = false;
    bool m_scrolling = false;
    Vector2 m_pointerStartLocalCursor, m_contentStartPosition;
    mutable Bounds m_viewBounds, m_contentBounds;
    Bounds m_prevViewBounds, m_prevContentBounds;
    Vector2 m_prevPosition;
    bool m_hasPrev = false;
};

}  // namespace ardel::engine
