#pragma once
// A slider: a value between minValue and maxValue, shown by a fill rect
// stretched from the start to the value and a handle rect placed at it
// (both through their anchors, inside their parents). Dragging, or pressing
// on the track, sets the value from the pointer's place along the parent
// of the handle (or of the fill when there is no handle).
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace ardel::engine {

class Slider : public Selectable, public DragHandler, public InitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    UiEvent<float> onValueChanged;

    float minValue() const { return m_minValue; }
    void SetMinValue(float v);
    float maxValue() const { return m_maxValue; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool on);
    float value() const;
    // Clamped (and rounded for whole numbers); raises onValueChanged when it changes.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    Direction direction() const { return m_direction; }
    void SetDirection(Direction d);

    RectNode* fillRect() const { return m_fillRect.Get(sceneObject()); }
    void SetFillRect(RectNode* r);
    ObjectRef<RectNode>& fillRectRef() { return m_fillRect; }
    const ObjectRef<RectNode>& fillRectRef() const { return m_fillRect; }
    RectNode* handleRect() const { return m_handleRect.Get(sceneObject()); }
    void SetHandleRect(RectNode* r);
    ObjectRef<RectNode>& handleRectRef() { return m_handleRect; }
    const ObjectRef<RectNode>& handleRectRef() const { return m_handleRect; }

    // Scene loading sets the raw value; this clamps it once the range is known.
    void SetRawValue(float v) { m_value = v; }

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnRectDimensionsChanged() override { UpdateVisuals(); }

    void UpdateVisuals();

private:
    int axis() const { return m_direction == Direction::LeftToRight || m_direction == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return m_direction == Direction::RightToLeft || m_direction == Direction::TopToBottom; }
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    bool MayDrag(const PointerEventData& data) const;
    void UpdateDrag(const PointerEventData& data);
    void Drive(bool on);

    float m_minValue = 0, m_maxValue = 1;
    bool m_wholeNumbers = false;
    float m_value = 0;
    Direction m_direction = Direction::LeftToRight;
    ObjectRef<RectNode> m_fillRect, m_handleRect;
    Handle<RectNode> m_drivenFill, m_drivenHandle;
    Vector2 m_offset;  // where in the handle the press landed
};

}  // namespace ardel::engine
