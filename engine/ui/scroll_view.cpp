/*
 * Scrolls by rewriting the content's anchored position, from drags, the wheel and a per-frame
 * glide or spring. The pointer handlers move the content at once; LateUpdate measures the drag's
 * velocity, carries the motion on after the release and raises onValueChanged by comparing with
 * the previous frame. Both sets of bounds are shared scratch state: UpdateBounds must have run
 * since the last move before CalculateOffset reads them.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace ardel::engine {

namespace {
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far content dragged `overStretching` past an edge moves: less and less
// the further it goes, never more than the viewport's size.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    // With a view of 200, a stretch of 100 gives 1 - 1 / 1.275 = 0.216, so about 43 units. The
    // sign of the stretch is kept.
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring from current towards target, taking about
// smoothTime; velocity carries over between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when elasticity is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // A cheap approximation of exp(-x). It falls towards zero for large x, so a long frame does
    // not make the spring blow up.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}
}  // namespace

RectNode* ScrollView::viewport() const {
    if (RectNode* v = m_viewport.Get(sceneObject())) return v;
    return transform().asRectNode();
}

void ScrollView::UpdateBounds() const {
    RectNode* view = viewport();
    RectNode* c = content();
    // Without a viewport the previous bounds stay in place.
    if (!view) return;
    const Rect vr = view->rect();
    m_viewBounds = Bounds{{vr.x, vr.y}, {vr.xMax(), vr.yMax()}};
    if (!c) {
        m_contentBounds = Bounds{};
        return;
    }
    const auto corners = c->GetWorldCorners();
    Vector2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 mx{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (const auto& w : corners) {
        // Passing through world space covers whatever scale or rotation lies between content and
        // viewport; the bounds are the box around the four converted corners.
        const Vector3 p = view->InverseTransformPoint(w);
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    // A content smaller than the view counts as the view's size, growing away from its pivot.
    const Vector2 viewSize = m_viewBounds.size();
    const Vector2 pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        const float size = At(mx, axis) - At(mn, axis);
        const float excess = At(viewSize, axis) - size;
        if (excess > 0) {
            // Example on y: view height 200, content from 100 to 200, pivot 1. The excess is 100
            // and the center 150 - 50 = 100, giving 0 to 200: the top stays and the bottom grows.
            // With pivot 0 it would be 100 to 300.
            const float center = (At(mn, axis) + At(mx, axis)) * 0.5f - excess * (At(pivot, axis) - 0.5f);
            At(mn, axis) = center - At(viewSize, axis) * 0.5f;
            At(mx, axis) = center + At(viewSize, axis) * 0.5f;
        }
    }
    m_contentBounds = Bounds{mn, mx};
}

// Returns the correction that brings the content back to the edge if it were moved by delta; zero
// while it still covers the view. View 0 to 200, content 0 to 500 and delta 30 expose 30 units on
// the left, so the offset is -30. As UpdateBounds makes the content at least as large as the view,
// both edges of an axis cannot be exposed together, and the order of the tests does not matter.
Vector2 ScrollView::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 mn = m_contentBounds.min, mx = m_contentBounds.max;
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        const float maxOffset = m_viewBounds.max.x - mx.x;
        const float minOffset = m_viewBounds.min.x - mn.x;
        if (minOffset < -0.001f) {
            offset.x = minOffset;
        } else if (maxOffset > 0.001f) {
            offset.x = maxOffset;
        }
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        const float maxOffset = m_viewBounds.max.y - mx.y;
        const float minOffset = m_viewBounds.min.y - mn.y;
        if (maxOffset > 0.001f) {
            offset.y = maxOffset;
        } else if (minOffset < -0.001f) {
            offset.y = minOffset;
        }
    }
    return offset;
}

void ScrollView::SetContentAnchoredPosition(Vector2 position) {
    RectNode* c = content();
    if (!c) return;
    const Vector2 now = c->anchoredPosition();
    // An axis that is switched off keeps its present position, whatever the caller computed.
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (position != now) {
        c->SetAnchoredPosition(position);
        // Later steps in the same frame, such as the change check in LateUpdate, rely on bounds
        // that match the new position.
        UpdateBounds();
    }
}

bool ScrollView::LocalCursor(const PointerEventData& data, Vector2& out) const {
    RectNode* view = viewport();
    if (!view) return false;
    // Canvas world units are screen pixels.
    const Vector3 p = view->InverseTransformPoint(Vector3{data.position.x, data.position.y, 0});
    // A non-finite point is refused because it would flow straight into the content's position.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    out = {p.x, p.y};
    return true;
}

void ScrollView::OnInitializePotentialDrag(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left) return;
    // Cleared here and not in OnBeginDrag, so that a glide halts even if no drag follows.
    m_velocity = {};
}

void ScrollView::OnBeginDrag(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content()) return;
    UpdateBounds();
    // If the cursor cannot be converted, m_dragging stays false and OnDrag ignores the gesture.
    if (!LocalCursor(data, m_pointerStartLocalCursor)) return;
    m_contentStartPosition = content()->anchoredPosition();
    m_dragging = true;
}

void ScrollView::OnEndDrag(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left) return;
    // The velocity is left alone: LateUpdate glides on with it.
    m_dragging = false;
}

void ScrollView::OnDrag(PointerEventData& data) {
    if (!m_dragging || data.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
    RectNode* c = content();
    if (!c) return;
    Vector2 cursor;
    if (!LocalCursor(data, cursor)) return;
    UpdateBounds();
    // Measured from the start of the drag, not from the last event, so rounding and rubber
    // corrections do not add up.
    Vector2 position = m_contentStartPosition + (cursor - m_pointerStartLocalCursor);
    // The bounds describe where the content is now, so the delta must be relative to its current
    // position.
    const Vector2 offset = CalculateOffset(position - c->anchoredPosition());
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        const Vector2 viewSize = m_viewBounds.size();
        for (int axis = 0; axis < 2; ++axis) {
            if (At(offset, axis) != 0) {
                // The position is at the edge by now; this lets it out again by the damped amount.
                // An offset of -100 in a view of 200 leaves the content about 43 past the edge.
                At(position, axis) = At(position, axis) - RubberDelta(At(offset, axis), At(viewSize, axis));
            }
        }
    }
    SetContentAnchoredPosition(position);
}

void ScrollView::OnScroll(PointerEventData& data) {
    if (!isActiveAndEnabled() || !content()) return;
    UpdateBounds();
    Vector2 delta = data.scrollDelta;
    // The wheel turned away from the user shows what lies above: the content moves down.
    delta.y = -delta.y;
    if (vertical && !horizontal) {
        // With one scrolling axis the stronger wheel direction drives it, so a plain wheel also
        // scrolls a horizontal list.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // Makes LateUpdate spring back three times slower in this frame, so the spring fights the
    // wheel less.
    m_scrolling = true;
    Vector2 position = content()->anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may pass the edge here; LateUpdate pulls it back.
    if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - content()->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollView::LateUpdate() {
    RectNode* c = content();
    if (!c) return;
    UpdateBounds();
    // Unscaled time keeps the glide running when game time is slowed or paused.
    const float dt = static_cast<float>(engine().time().unscaledDeltaTime);
    // A zero delta asks how far the content is past an edge already.
    const Vector2 offset = CalculateOffset({});
    if (!m_dragging && dt > 0 && (offset != Vector2{} || m_velocity != Vector2{})) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
                float speed = At(m_velocity, axis);
                const float smoothTime = m_scrolling ? elasticity * 3.0f : elasticity;
                const float from = At(c->anchoredPosition(), axis);
                At(position, axis) = SmoothDamp(from, from + At(offset, axis), speed, smoothTime, dt);
                // Decay alone approaches zero without a clear end, so speeds below one unit per
                // second count as rest.
                if (std::fabs(speed) < 1) speed = 0;
                At(m_velocity, axis) = speed;
            } else if (inertia) {
                float& v = At(m_velocity, axis);
                // The power makes the decay independent of frame rate: at 0.135, a speed of 1000
                // is about 367 after half a second, in one step or in many.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                At(position, axis) += v * dt;
            } else {
                At(m_velocity, axis) = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            position = position + CalculateOffset(position - c->anchoredPosition());
        }
        SetContentAnchoredPosition(position);
    }
    if (m_dragging && inertia && dt > 0) {
        // Must run before UpdatePrevData overwrites m_prevPosition, or the difference would be
        // zero.
        const Vector2 fresh = (c->anchoredPosition() - m_prevPosition) * (1.0f / dt);
        // Smooths uneven pointer steps: a 0.02 s frame takes over 20% of the fresh speed, one of
        // 0.1 s or longer all of it.
        const float t = std::min(1.0f, dt * 10);
        m_velocity = m_velocity + (fresh - m_velocity) * t;
    }
    // The first frame after enabling only records a baseline and raises no event.
    if (!m_hasPrev) {
        UpdatePrevData();
    } else if (m_viewBounds != m_prevViewBounds || m_contentBounds != m_prevContentBounds ||
               c->anchoredPosition() != m_prevPosition) {
        // Stored before the listeners run, so content moved by a listener still shows up as a
        // change in the next frame.
        UpdatePrevData();
        onValueChanged.Invoke(normalizedPosition());
    }
    m_scrolling = false;
}

void ScrollView::UpdatePrevData() {
    if (RectNode* c = content()) m_prevPosition = c->anchoredPosition();
    m_prevViewBounds = m_viewBounds;
    m_prevContentBounds = m_contentBounds;
    m_hasPrev = true;
}

void ScrollView::OnEnable() { m_hasPrev = false; }

void ScrollView::OnDisable() {
    m_dragging = m_scrolling = false;
    m_velocity = {};
}

float ScrollView::NormalizedPosition(int axis) const {
    UpdateBounds();
    const float contentSize = At(m_contentBounds.size(), axis), viewSize = At(m_viewBounds.size(), axis);
    const float viewMin = At(m_viewBounds.min, axis), contentMin = At(m_contentBounds.min, axis);
    // With nothing hidden the division below would be by about zero, so the answer is one of the
    // two ends.
    if (contentSize - viewSize <= 0.001f) return viewMin > contentMin ? 1.0f : 0.0f;
    // View 0 to 200 and content -75 to 425: 75 / 300 = 0.25.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

float ScrollView::horizontalNormalizedPosition() const { return NormalizedPosition(0); }
float ScrollView::verticalNormalizedPosition() const { return NormalizedPosition(1); }

void ScrollView::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
}

// The reverse of NormalizedPosition: 0.25 with 300 hidden puts the content's minimum 75 before the
// view's. The value is not limited to 0..1, and the position is written directly, so this also
// moves an axis that is switched off for the user.
void ScrollView::SetNormalizedPosition(float value, int axis) {
    RectNode* c = content();
    if (!c || !std::isfinite(value)) return;
    UpdateBounds();
    const float hidden = At(m_contentBounds.size(), axis) - At(m_viewBounds.size(), axis);
    const float contentMinWanted = At(m_viewBounds.min, axis) - value * hidden;
    Vector2 position = c->anchoredPosition();
    const float next = At(position, axis) + contentMinWanted - At(m_contentBounds.min, axis);
    // Tiny differences are ignored, so setting the value just read does not disturb the content or
    // stop a glide.
    if (std::fabs(At(position, axis) - next) > 0.01f) {
        At(position, axis) = next;
        c->SetAnchoredPosition(position);
        At(m_velocity, axis) = 0;
        UpdateBounds();
    }
}

}  // namespace ardel::engine
