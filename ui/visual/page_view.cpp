/*
 * Snaps a horizontal scroll view to pages. Start fills posList with normalized scroll positions,
 * OnEndDrag picks one as the target and arms the glide, and Update carries it out while neither
 * isDrag nor stopMove holds it back. pageTo sets the position directly instead. Both report the
 * page through SetPageIndex.
 */
#include "ui/visual/page_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/rect_node.h"

namespace ardel::ui {

void PageView::Awake() { m_rect = engine::Handle<engine::ScrollView>(sceneObject()->GetComponent<engine::ScrollView>()); }

engine::ScrollView& PageView::View() {
    // A script may add the scroll view after the pager.
    if (!m_rect) m_rect = engine::Handle<engine::ScrollView>(sceneObject()->GetComponent<engine::ScrollView>());
    engine::ScrollView* view = m_rect.get();
    if (!view || !view->content()) throw std::logic_error("PageView needs a ScrollView with a content on its object");
    return *view;
}

void PageView::Start() {
    engine::ScrollView& view = View();
    engine::RectNode* content = view.content();
    engine::RectNode* own = transform().asRectNode();
    if (!own) throw std::logic_error("PageView needs a RectNode on its object");
    const float ownWidth = own->rect().width;
    const float scrollable = content->rect().width - ownWidth;
    const int pages = static_cast<int>(content->transform().childCount());
    posList.push_back(0);
    // Page i starts i view widths into the content, divided by the distance the content can
    // scroll. Four pages of width 100 give a distance of 300 and the list 0, 1/3, 2/3, 1.
    for (int i = 1; i < pages - 1; ++i) posList.push_back(ownWidth * static_cast<float>(i) / scrollable);
    posList.push_back(1);
}

void PageView::Update() {
    if (isDrag || stopMove || engine().time().frameCount == m_releaseFrame) return;
    engine::ScrollView* view = m_rect.get();
    if (!view) return;
    startTime += static_cast<float>(engine().time().deltaTime);
    const float t = startTime * smooting;
    const float from = view->horizontalNormalizedPosition();
    const float k = std::clamp(t, 0.0f, 1.0f);
    // The start point is read anew each frame, so the steps compound: with smooting 4 and frames
    // of 0.05 s, k is 0.2 and then 0.4, which covers 20% and then 52% of the way.
    view->SetHorizontalNormalizedPosition(from + (targethorizontal - from) * k);
    if (t >= 1) stopMove = true;
}

void PageView::OnBeginDrag(engine::PointerEventData& /*eventData*/) {
    isDrag = true;
    startDragHorizontal = View().horizontalNormalizedPosition();
}

void PageView::OnEndDrag(engine::PointerEventData& /*eventData*/) {
    float p = View().horizontalNormalizedPosition();
    // A drag from 0.2 to 0.4 with sensitivity 0.5 projects to 0.5; sensitivity 0 uses the release
    // point itself.
    p = std::clamp(p + (p - startDragHorizontal) * sensitivity, 0.0f, 1.0f);
    if (posList.empty()) throw std::out_of_range("PageView has no pages (posList is empty)");
    std::size_t index = 0;
    for (std::size_t i = 1; i < posList.size(); ++i) {
        // The strict comparison keeps the earlier page on a tie.
        if (std::fabs(posList[i] - p) < std::fabs(posList[index] - p)) index = i;
    }
    SetPageIndex(static_cast<std::int32_t>(index));
    targethorizontal = posList[index];
    isDrag = false;
    startTime = 0;
    stopMove = false;
    m_releaseFrame = engine().time().frameCount;
}

void PageView::pageTo(std::int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < posList.size()) {
        View().SetHorizontalNormalizedPosition(posList[static_cast<std::size_t>(index)]);
        SetPageIndex(index);
    } else {
        engine::Log::Warning("页码不存在");
    }
}

void PageView::SetPageIndex(std::int32_t index) {
    if (index == currentPageIndex) return;
    // Stored before the callback, so a handler that reads currentPageIndex sees the new page.
    currentPageIndex = index;
    if (OnPageChanged) OnPageChanged(index);
}

}  // namespace ardel::ui
