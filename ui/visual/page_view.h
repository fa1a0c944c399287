#pragma once
// A pager over a horizontal scroll view on the same object whose content
// holds one child per page, each as wide as the view. After a drag it picks
// the page nearest to the release point projected along the drag
// (p + (p - start) * sensitivity) and glides there: each frame moves the
// view from where it is toward the target by startTime * smooting, landing
// exactly after 1 / smooting seconds of game time. OnPageChanged hears every
// change of the current page.
//
// Page positions (posList) are taken in Start from the content's width at
// that time. Give the scroll view no inertia: its own glide after the release
// would move the content against the pager's.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/scroll_view.h"

namespace ardel::ui {

class PageView : public engine::Component, public engine::BeginDragHandler, public engine::EndDragHandler {
public:
    float targethorizontal = 0;
    bool isDrag = false;
    std::vector<float> posList;
    std::int32_t currentPageIndex = -1;
    std::function<void(std::int32_t)> OnPageChanged;
    bool stopMove = true;
    float smooting = 4;
    float sensitivity = 0;
    float startTime = 0;
    float startDragHorizontal = 0;

    engine::ScrollView* rect() const { return m_rect.get(); }

    // Jumps at once; an index outside posList only logs "页码不存在".
    void pageTo(std::int32_t index);
    void SetPageIndex(std::int32_t index);

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::ScrollView& View();
    engine::Handle<engine::ScrollView> m_rect;
    // The frame of the last release: input runs before Update, and the glide
    // begins on the frame after the release.
    std::int64_t m_releaseFrame = -1;
};

}  // namespace ardel::ui
