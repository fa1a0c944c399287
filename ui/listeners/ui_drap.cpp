/*
 * Stores one callback per drag phase and runs it through Run when the phase's event arrives,
 * logging each step. The rect passed along is read once in Awake, so later resizing does not show
 * in it.
 */
#include "ui/listeners/ui_drap.h"

#include <utility>

#include "engine/base/log.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_node.h"

namespace ardel::Kiv {

namespace {
void Run(const UIDrap::DragCallback& callback, engine::PointerEventData& eventData, const engine::Rect& rect) {
    if (!callback) return;
    // A copy: the callback may replace itself or destroy the component.
    UIDrap::DragCallback copy = callback;
    // `rect` refers to the component's dragRect, which would dangle if the callback destroyed the
    // component.
    const engine::Rect r = rect;
    copy(eventData, r);
}
}  // namespace

void UIDrap::Awake() {
    // Callbacks stored before Awake are lost here, so they must be set after it.
    m_beginDragCall = nullptr;
    m_dragCall = nullptr;
    m_endDragCall = nullptr;
    const engine::RectNode* node = transform().asRectNode();
    dragRect = node ? node->rect() : engine::Rect{};
}

void UIDrap::OnBeginDrag(engine::PointerEventData& eventData) {
    engine::Log::Info("start drag");
    // Run makes the same test; this one keeps the second log line for drags that have a callback.
    if (!m_beginDragCall) return;
    engine::Log::Info("start drag call!!!!!!");
    Run(m_beginDragCall, eventData, dragRect);
}

void UIDrap::OnDrag(engine::PointerEventData& eventData) {
    engine::Log::Info("do drag");
    Run(m_dragCall, eventData, dragRect);
}

void UIDrap::OnEndDrag(engine::PointerEventData& eventData) {
    engine::Log::Info("end drag");
    Run(m_endDragCall, eventData, dragRect);
}

void UIDrap::BeginDragCall(DragCallback callback, const std::string& textForm) {
    // Logged before the move below, while `callback` can still be tested for being empty.
    engine::Log::Info(!textForm.empty() ? textForm : (callback ? "callback" : "null"));
    m_beginDragCall = std::move(callback);
}

void UIDrap::DragCall(DragCallback callback) {
    engine::Log::Info("DragCall");
    m_dragCall = std::move(callback);
}

void UIDrap::EndDragCall(DragCallback callback) {
    engine::Log::Info("EndDragCall");
    m_endDragCall = std::move(callback);
}

}  // namespace ardel::Kiv
