/*
 * Keeps a number inside a range, mirrors it into the anchors of the fill and handle rects, and
 * turns pointer positions back into that number. Script setters and drags meet in Set, which
 * clamps, stores, lays out and then raises the event. While the slider is live, Drive claims the
 * anchors and remembers which rects it claimed, so they can be released later.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_object.h"

namespace ardel::engine {

namespace {
constexpr std::uint32_t kAnchors = kDrivenAnchorMinX | kDrivenAnchorMinY | kDrivenAnchorMaxX | kDrivenAnchorMaxY;
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
RectNode* ParentRect(RectNode* r) {
    if (!r || !r->sceneObject()->parent()) return nullptr;
    return r->sceneObject()->parent()->transform().asRectNode();
}
Vector2 LocalPoint(const RectNode& node, Vector2 screen) {
    // Canvas world units are screen pixels.
    const Vector3 p = node.InverseTransformPoint(Vector3{screen.x, screen.y, 0});
    return {p.x, p.y};
}
}  // namespace

// NaN becomes the minimum. The bounds are sorted because std::clamp needs low <= high, and a range
// may run from 10 down to 0.
float Slider::ClampValue(float v) const {
    if (std::isnan(v)) v = m_minValue;
    v = std::clamp(v, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    if (m_wholeNumbers) v = std::round(v);
    return v;
}

// Clamps on reading too, because SetRawValue stores a number that stays unchecked until OnEnable.
float Slider::value() const { return ClampValue(m_value); }

void Slider::Set(float v, bool notify) {
    const float next = ClampValue(v);
    // An equal value still needs a new layout, since the range may have moved: 5 sits at 0.5 in
    // 0..10 but at 0.25 in 0..20.
    if (m_value == next) {
        UpdateVisuals();
        return;
    }
    m_value = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(next);
}

void Slider::SetMinValue(float v) {
    m_minValue = v;
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    m_maxValue = v;
    Set(m_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    m_wholeNumbers = on;
    Set(m_value, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A descending one works: from 10 to 0, value 7 gives -3
    // / -10 = 0.3.
    if (std::fabs(m_maxValue - m_minValue) < 1e-6f) return 0;
    return std::clamp((value() - m_minValue) / (m_maxValue - m_minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    SetValue(m_minValue + (m_maxValue - m_minValue) * v);
}

void Slider::SetDirection(Direction d) {
    m_direction = d;
    UpdateVisuals();
}

void Slider::SetFillRect(RectNode* r) {
    Drive(false);
    m_fillRect.Set(r);
    Drive(isActiveAndEnabled());
    UpdateVisuals();
}

void Slider::SetHandleRect(RectNode* r) {
    Drive(false);
    m_handleRect.Set(r);
    Drive(isActiveAndEnabled());
    UpdateVisuals();
}

void Slider::Drive(bool on) {
    // Releases the rects recorded last time, not those the references give now, as these may have
    // changed. A repeated Drive(true) therefore replaces its claims.
    if (RectNode* r = m_drivenFill.get()) r->RemoveDriver(*this);
    if (RectNode* r = m_drivenHandle.get()) r->RemoveDriver(*this);
    m_drivenFill = m_drivenHandle = nullptr;
    if (!on) return;
    if (RectNode* r = fillRect()) {
        r->AddDriver(*this, kAnchors);
        m_drivenFill = r;
    }
    if (RectNode* r = handleRect()) {
        r->AddDriver(*this, kAnchors);
        m_drivenHandle = r;
    }
}

void Slider::UpdateVisuals() {
    const float nv = normalizedValue();
    const int ax = axis();
    if (RectNode* fill = fillRect()) {
        // At 0.3 the fill spans 0 to 0.3 along the axis, or 0.7 to 1 when reversed; both handle
        // anchors land on 0.3 or 0.7.
        Vector2 mn{0, 0}, mx{1, 1};
        if (reversed()) {
            At(mn, ax) = 1 - nv;
        } else {
            At(mx, ax) = nv;
        }
        fill->SetLayout(mn, mx, fill->pivot(), fill->anchoredPosition(), fill->sizeDelta());
    }
    if (RectNode* handle = handleRect()) {
        Vector2 mn{0, 0}, mx{1, 1};
        At(mn, ax) = At(mx, ax) = reversed() ? 1 - nv : nv;
        handle->SetLayout(mn, mx, handle->pivot(), handle->anchoredPosition(), handle->sizeDelta());
    }
}

bool Slider::MayDrag(const PointerEventData& data) const {
    return IsInteractable() && data.button == PointerEventData::InputButton::Left;
}

void Slider::UpdateDrag(const PointerEventData& data) {
    RectNode* track = ParentRect(handleRect());
    if (!track) track = ParentRect(fillRect());
    if (!track) return;
    const Rect r = track->rect();
    const int ax = axis();
    const float size = ax == 0 ? r.width : r.height;
    if (size <= 0) return;
    // With a track 200 wide, r.x = -100 and a local x of 50, this gives 150 / 200 = 0.75, or 0.25
    // when reversed.
    const Vector2 local = LocalPoint(*track, data.position) - Vector2{r.x, r.y} - m_offset;
    const float t = std::clamp(At(local, ax) / size, 0.0f, 1.0f);
    SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& data) {
    if (!MayDrag(data)) return;
    Selectable::OnPointerDown(data);
    // On the handle, the offset becomes the pointer's distance from the handle's anchor, so taking
    // it off in UpdateDrag keeps the value until the pointer moves. Elsewhere it stays zero and
    // the value goes straight to the pointer.
    m_offset = {};
    RectNode* handle = handleRect();
    if (handle && handle->ContainsWorldPoint(Vector3{data.position.x, data.position.y, 0})) {
        // Keep the grip: a press on the handle does not make it jump.
        m_offset = LocalPoint(*handle, data.position) + handle->anchoredPosition();
    } else {
        UpdateDrag(data);
    }
}

void Slider::OnDrag(PointerEventData& data) {
    if (!MayDrag(data)) return;
    UpdateDrag(data);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::OnEnable() {
    Selectable::OnEnable();
    Drive(true);
    // Clamped without an event.
    m_value = ClampValue(m_value);
    UpdateVisuals();
}

void Slider::OnDisable() {
    Drive(false);
    Selectable::OnDisable();
}

// Repeats the claim from OnEnable, which may have run before the references could be found.
void Slider::Start() {
    // Scene references resolve once the whole tree exists.
    Drive(true);
    UpdateVisuals();
}

}  // namespace ardel::engine
