/*
 * Shows a long data table through a small pool of items, moving the line that leaves the view to
 * the other end and filling it with the next data. CreateChildren builds the pool; InitChildren
 * waits, lets the grid place the items once, records that placement and turns the grid off;
 * ResetAll then fills the items from index 0. From there OnScrolled recycles. m_realIndex, the
 * data index of the last pooled item, and m_children, held in sibling order, must change together
 * or items show the wrong rows.
 */
#include "ui/scroll_list/scroll_list.h"

#include <stdexcept>

#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/layout_rebuilder.h"
#include "ui/scroll_list/scroll_list_data.h"
#include "ui/scroll_list/scroll_list_driver.h"

namespace ardel::Components {

using engine::GridLayoutGroup;
using engine::RectNode;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {
// Never returns, so the accessors can dereference their pointer right after the check. A null
// `obj` gives an empty name in the message.
[[noreturn]] void Missing(const SceneObject* obj, const char* what) {
    throw std::logic_error("ScrollList '" + (obj ? obj->name() : std::string()) + "': " + what);
}
}  // namespace

ScrollList::~ScrollList() = default;

bool ScrollList::IsKindOf(const lua::LuaTable& self, const std::string& className) const {
    return core::IsScriptKindOf(self, className);
}

// --- pieces

void ScrollList::FindPieces() {
    // Only empty fields are looked up, so a piece added later is found by the next accessor call.
    // Nothing throws here: the accessors report a missing piece when it is needed.
    SceneObject* obj = sceneObject();
    if (!m_contentRect) m_contentRect = transform().asRectNode();
    if (!m_gridLayoutGroup) m_gridLayoutGroup = obj->GetComponent<GridLayoutGroup>();
    if (!m_itemGroup) m_itemGroup = obj->GetComponent<engine::ToggleGroup>();
    if (!m_transformDriver) m_transformDriver = obj->GetComponent<Driver::ScrollListDriver>();
    // The list object is itself the scrolled content, so the ScrollView is looked for on its
    // parent.
    if (!m_scrollView && obj->parent()) m_scrollView = obj->parent()->GetComponent<engine::ScrollView>();
}

RectNode& ScrollList::contentRect() {
    if (!m_contentRect) FindPieces();
    if (!m_contentRect) Missing(sceneObject(), "the list object has no RectNode");
    return *m_contentRect;
}

GridLayoutGroup& ScrollList::gridLayoutGroup() {
    if (!m_gridLayoutGroup) FindPieces();
    if (!m_gridLayoutGroup) Missing(sceneObject(), "the list object has no GridLayoutGroup");
    return *m_gridLayoutGroup;
}

engine::ScrollView& ScrollList::scrollView() {
    if (!m_scrollView) FindPieces();
    if (!m_scrollView) Missing(sceneObject(), "the list object's parent has no ScrollView");
    return *m_scrollView;
}

engine::ToggleGroup& ScrollList::itemGroup() {
    if (!m_itemGroup) FindPieces();
    if (!m_itemGroup) Missing(sceneObject(), "the list object has no ToggleGroup");
    return *m_itemGroup;
}

Driver::ScrollListDriver& ScrollList::transformDriver() {
    if (!m_transformDriver) FindPieces();
    if (!m_transformDriver) Missing(sceneObject(), "the list object has no Components.Driver.ScrollListDriver");
    return *m_transformDriver;
}

std::int32_t ScrollList::ConstraintCount() { return gridLayoutGroup().constraintCount(); }

// --- lifecycle

void ScrollList::Awake() {
    if (!luaScriptName.empty()) {
        SetCsCompObj(this);
        m_luaScriptObj = core::NewScriptInstance(luaScriptName, this);
        if (m_luaScriptObj.valid()) {
            m_luaScriptObj.SetHolder("ScrollList.luaScriptObj");
            // Looked up once and kept, as it is called for each item filled. While it is not
            // valid, UpdateChildren fills the items itself.
            m_luaUpdateChildren = m_luaScriptObj.Get<lua::LuaFunction>("UpdateChildren");
            m_luaUpdateChildren.SetHolder("ScrollList.m_luaUpdateChildren");
        }
    }
    FindPieces();
    StartTask(InitChildren(), "InitChildren");
}

void ScrollList::OnDestroy() {
    // Uses m_listeningTo, the view the listener was really added to. It may already be gone, in
    // which case there is nothing to remove.
    if (auto* sv = m_listeningTo.get(); sv && m_scrollListener) sv->onValueChanged.RemoveListener(m_scrollListener);
    m_scrollListener = 0;
    m_luaUpdateChildren.Reset();
    m_luaScriptObj.Reset();
    m_dataProvider.Reset();
    m_ownData.Reset();
}

// --- properties

void ScrollList::SetItemRender(std::shared_ptr<engine::Template> itemRender) {
    // A null template empties the list: CreateChildren destroys the items and stops there.
    m_itemRender = std::move(itemRender);
    CreateChildren();
}

void ScrollList::SetViewRowOrCol(std::int32_t rows) {
    m_viewRowOrCol = rows;
    CreateChildren();
}

void ScrollList::ShareDataProvider(lua::LuaTable data) {
    if (!data.valid()) return;
    data.MakeCallback();
    m_dataProvider = std::move(data);
    const auto length = static_cast<std::int32_t>(m_dataProvider.Length());
    // The count is taken now; rows a script adds to the shared table later are not counted until
    // the table is set again.
    mItemCount = length;
    if (length <= m_viewRowOrCol || m_viewRowOrCol < m_defaultViewRowOrCol) {
        // One less than the length, because CreateChildren adds a spare line. With one item per
        // line, a length of 3 against 5 visible lines gives 2, so 1 * (2 + 1) = 3 items; a length
        // of 0 gives -1 and no items.
        m_viewRowOrCol = length - 1;
        CreateChildren();
    }
    // When the pool is kept, this is what refills it with the new data, from the first row.
    StartDoInitChildren();
}

void ScrollList::SetDataProvider(const lua::LuaTable& sourceData) {
    if (!sourceData.state()) return;
    // The copy goes into a table of the list's own, never into one a script
    // handed over through DataProvider (clearing that would empty the
    // script's list).
    ScrollListData::CopyInto(m_ownData, sourceData);
    ShareDataProvider(m_ownData.Clone());
}

void ScrollList::SetSelectedIndex(std::int32_t value) {
    // Setting the same index again neither marks an item nor fires OnChange.
    if (value == m_selectedIndex) return;
    if (auto* last = m_lastItem.get(); last && last->IsSelected()) last->MarkSelected(false);
    // Stored before any item is marked, so a nested call with the same value returns at once.
    m_selectedIndex = value;
    m_lastItem = nullptr;
    for (const auto& child : m_children) {
        // Between CreateChildren and the next ResetAll, m_children may still hold entries whose
        // items are destroyed, hence the null test.
        auto* item = child ? child->sceneObject()->GetComponent<ScrollListItem>() : nullptr;
        if (item && item->Index() == value) {
            m_lastItem = item;
            break;
        }
    }
    if (auto* item = m_lastItem.get(); item && !item->IsSelected()) item->MarkSelected(true);
    // Fires even when no pooled item shows the index; m_lastItem is then null.
    OnChange.Invoke(value);
}

lua::LuaRef ScrollList::SelectedItem() const {
    // An index of -1 means nothing is selected.
    if (m_selectedIndex == -1 || !m_dataProvider.valid()) return {};
    return ScrollListData::At(m_dataProvider, m_selectedIndex);
}

void ScrollList::SetSelectedItem(const lua::LuaRef& value) {
    SetSelectedIndex(ScrollListData::IndexOf(m_dataProvider, value));
}

void ScrollList::StartDoInitChildren() { StartTask(InitChildren(), "InitChildren"); }

// --- building the pool

void ScrollList::CreateChildren() {
    SceneObject* obj = sceneObject();
    // Destroyed at once, since later steps go by childCount and would take old items for new ones.
    // Going from the last to the first keeps the remaining indices valid.
    for (std::size_t i = obj->childCount(); i-- > 0;) engine().DestroyImmediate(obj->GetChild(i));
    if (!m_itemRender) return;
    m_gridLayoutGroup = nullptr;
    GridLayoutGroup& grid = gridLayoutGroup();
    // InitChildren turned the grid off for the previous pool; it has to place the new items once
    // before they are measured.
    grid.SetEnabled(true);
    const std::int32_t cc = grid.constraintCount();
    // One line more than m_viewRowOrCol, so that there is a line to recycle: 2 items per line and
    // 4 visible lines make 2 * (4 + 1) = 10 items.
    m_viewCount = cc * (m_viewRowOrCol + 1);
    for (std::int32_t i = 0; i < m_viewCount; ++i) {
        // Made at the top level first, so that its own size is the cell size.
        SceneObject* item = engine().Instantiate(m_itemRender->description(), nullptr, m_itemRender->source());
        RectNode* itemRect = item->transform().asRectNode();
        if (i == 0 && itemRect) grid.SetCellSize(itemRect->size());
        if (!item->GetComponent<ScrollListItem>()) {
            engine::Log::Error("Error ScrollList:Item must has SelectableItem Component!");
            // With the template cleared, the nested call only destroys the items already parented
            // and returns. This item is still at the top level, so it is destroyed separately.
            m_itemRender = nullptr;
            CreateChildren();
            engine().DestroyImmediate(item);
            return;
        }
        item->SetName(obj->name() + "_Item" + std::to_string(i));
        item->SetParent(obj);
        // Set after SetParent, as both values are relative to the new parent.
        item->transform().SetLocalScale({1, 1, 1});
        item->transform().SetLocalPosition({0, 0, 0});
    }
    // Cleared before the task starts, so that InitChildren measures the new items instead of
    // reusing positions of the destroyed ones.
    m_hasInit = false;
    ResizeList();
    StartDoInitChildren();
}

void ScrollList::ResizeList() {
    GridLayoutGroup& grid = gridLayoutGroup();
    const std::int32_t cc = grid.constraintCount();
    m_viewCount = cc * (m_viewRowOrCol + 1);
    // Lines in the pool, the spare one included; a constraint count of 0 gives 0 instead of a
    // division by zero.
    const std::int32_t rows = cc != 0 ? m_viewCount / cc : 0;
    const float w = grid.cellSize().x + grid.spacing().x;
    const float h = grid.cellSize().y + grid.spacing().y;
    if (grid.startAxis() == GridLayoutGroup::Axis::Horizontal) {
        // With 2 columns, 4 visible rows, cells of 100 by 50 and spacing 10, a line step is 110 by
        // 60: the scroll size is 220 by 240 and the content, one row longer, 220 by 300.
        m_scrollSize = {w * static_cast<float>(cc), h * static_cast<float>(m_viewRowOrCol)};
        m_contentSize = {w * static_cast<float>(cc), h * static_cast<float>(rows)};
    } else {
        m_scrollSize = {w * static_cast<float>(m_viewRowOrCol), h * static_cast<float>(cc)};
        m_contentSize = {w * static_cast<float>(rows), h * static_cast<float>(cc)};
    }
    CallDriver();
}

void ScrollList::CallDriver() { transformDriver().OnChange(); }

engine::FrameTask ScrollList::InitChildren() {
    co_await engine::wait::Seconds{0.01};
    // Tested after the wait, because another pass may have measured the pool meanwhile. Such a
    // later pass only resets the list.
    if (!m_hasInit) {
        GridLayoutGroup& grid = gridLayoutGroup();
        RectNode& content = contentRect();
        // Measure the grid's own placement even when the items came after
        // this frame's layout step (made outside a frame, say).
        if (grid.isActiveAndEnabled()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
        grid.SetEnabled(false);  // from now on the list places the items itself
        // Recorded before any recycling, as ResetAll goes back to this position and size.
        m_gridLayoutPos = content.anchoredPosition();
        m_gridLayoutSize = content.sizeDelta();
        m_viewCount = grid.constraintCount() * (m_viewRowOrCol + 1);
        m_childAnchoredPositions.clear();
        m_childSiblingIndices.clear();
        // One recycling listener per list: a listener added on every pass
        // would run the step once per pass on each notification, moving
        // several rows at a time towards the start.
        engine::ScrollView& sv = scrollView();
        if (m_listeningTo.get() != &sv || !m_scrollListener) {
            if (auto* old = m_listeningTo.get(); old && m_scrollListener) old->onValueChanged.RemoveListener(m_scrollListener);
            // The view can outlive the list, so the listener holds a handle and does nothing once
            // the list is gone.
            m_scrollListener = sv.onValueChanged.AddListener([h = engine::Handle<ScrollList>(this)](Vector2) {
                if (auto* self = h.get()) self->OnScrolled();
            });
            m_listeningTo = &sv;
        }
        engine::ToggleGroup& group = itemGroup();
        SceneObject* obj = sceneObject();
        for (std::size_t k = 0; k < obj->childCount(); ++k) {
            SceneObject* child = obj->GetChild(k);
            auto* item = child->GetComponent<ScrollListItem>();
            if (!item) Missing(obj, ("the child '" + child->name() + "' has no ScrollListItem").c_str());
            item->Initialize(&group, [h = engine::Handle<ScrollList>(this)](std::int32_t index) {
                if (auto* self = h.get()) self->ItemSelectCallback(index);
            });
            RectNode* r = child->transform().asRectNode();
            // Position and sibling index are kept per node, since recycling changes both.
            m_childAnchoredPositions.emplace_back(r, r ? r->anchoredPosition() : Vector2{});
            m_childSiblingIndices.emplace_back(r, static_cast<std::int32_t>(k));
        }
        m_hasInit = true;
    }
    ResetAll();
}

void ScrollList::ResetAll() {
    m_realIndex = -1;
    m_children.clear();
    // The indices were recorded in ascending order and are applied that way, so each item lands in
    // its place and is not pushed on by a later one.
    for (const auto& [node, index] : m_childSiblingIndices) {
        if (node) node->SetSiblingIndex(index);
    }
    SceneObject* obj = sceneObject();
    for (std::size_t k = 0; k < obj->childCount(); ++k) {
        SceneObject* child = obj->GetChild(k);
        // Pooled items beyond the data are hidden: with 10 items and 7 rows, the last 3 are
        // inactive.
        child->SetActive(static_cast<std::int32_t>(k) < mItemCount);
        RectNode* r = child->transform().asRectNode();
        if (!r) Missing(obj, ("the child '" + child->name() + "' has no RectNode").c_str());
        for (const auto& [node, position] : m_childAnchoredPositions) {
            if (node == r) {
                r->SetAnchoredPosition(position);
                break;
            }
        }
        m_children.emplace_back(r);
        UpdateChildren(static_cast<std::int32_t>(k), *r);
    }
    RectNode& content = contentRect();
    content.SetAnchoredPosition(m_gridLayoutPos);
    content.SetSizeDelta(m_gridLayoutSize);
    m_startPosition = content.anchoredPosition();
    // Counts pooled items, not rows. With 10 items and 7 rows it is 9, and as 9 < 6 fails in
    // OnScrolled, nothing is recycled forwards.
    m_realIndex = static_cast<std::int32_t>(m_children.size()) - 1;
    ResizeList();
    // If index 0 is already selected this returns at once, so a reset does not always fire
    // OnChange.
    SetSelectedIndex(0);
}

// --- filling and recycling

void ScrollList::UpdateChildren(std::int32_t index, RectNode& trans) {
    if (m_luaUpdateChildren.valid()) {
        // The script takes over the whole filling and gets its own object first. It must check the
        // index itself, because the range test below is skipped.
        m_luaUpdateChildren.Call(m_luaScriptObj, index, &trans);
        return;
    }
    if (index < 0 || index >= mItemCount) return;
    auto* item = trans.sceneObject()->GetComponent<ScrollListItem>();
    if (!item) return;
    item->SetIndex(index);
    if (!m_dataProvider.valid()) return;
    // A recycled item still carries the mark of its former row, so the mark is set from the new
    // index before the data goes in.
    const bool selected = index == m_selectedIndex;
    if (selected != item->IsSelected()) item->MarkSelected(selected);
    item->SetData(ScrollListData::At(m_dataProvider, index));
}

void ScrollList::OnScrolled() {
    ++m_recyclingSteps;
    SceneObject* obj = sceneObject();
    // The pool is incomplete, for instance while it is being rebuilt.
    if (static_cast<std::int32_t>(obj->childCount()) < m_viewCount) return;
    RectNode& content = contentRect();
    const Vector2 p = content.anchoredPosition();
    if (m_children.empty() || !m_children.front() || !m_children.back()) {
        // Keeps the reference point current, so the first step after a rebuild does not compare
        // with an old position.
        m_startPosition = p;
        return;
    }
    GridLayoutGroup& grid = gridLayoutGroup();
    const Vector2 cell = grid.cellSize(), spacing = grid.spacing();
    const auto n = static_cast<std::int32_t>(m_children.size());
    const Vector2 first = m_children.front()->anchoredPosition();
    const Vector2 last = m_children.back()->anchoredPosition();
    // Data index of the first pooled item: with m_realIndex 7 and 6 items it is 2. The test n <
    // m_realIndex + 1 below says the same as firstIndex > 0, meaning rows remain before the pool.
    const std::int32_t firstIndex = m_realIndex - n + 1;
    RectNode* view = scrollView().transform().asRectNode();
    if (!view) Missing(obj, "the scroll view's object has no RectNode");
    const Vector2 viewSize = view->size();
    // Items and view have different parents, so their edges are compared in world space. The
    // view's local origin is taken as its top left corner, with y falling downwards.
    auto world = [](const RectNode& r, float x, float y) { return r.TransformPoint(Vector3{x, y, 0}); };
    if (grid.constraint() == GridLayoutGroup::Constraint::FixedColumnCount) {
        if (p.y - m_startPosition.y > 0) {
            // Moves on only if data remains after the pool and the first row's lower edge has
            // reached the view's top. At most one row moves per notification.
            if (m_realIndex < mItemCount - 1 && world(*view, 0, 0).y <= world(content, first.x, first.y - cell.y).y) {
                RecycleFirstToEnd(true, last);
            }
        } else if (n < m_realIndex + 1 &&
                   world(content, last.x, last.y).y < world(*view, 0, -viewSize.y - spacing.y).y) {
            RecycleLastToStart(true, first, firstIndex);
        }
    } else {
        // The sign is opposite to the vertical case: going forward in a horizontal list moves the
        // content left, to smaller x.
        if (p.x - m_startPosition.x < 0) {
            if (m_realIndex < mItemCount - 1 && world(content, first.x + cell.x, first.y).x <= world(*view, 0, 0).x) {
                RecycleFirstToEnd(false, last);
            }
        } else if (n < m_realIndex + 1 &&
                   world(content, last.x, last.y).x >= world(*view, viewSize.x + spacing.x, 0).x) {
            RecycleLastToStart(false, first, firstIndex);
        }
    }
    // Direction is judged from one notification to the next, not from the start of a drag.
    m_startPosition = p;
}

void ScrollList::RecycleFirstToEnd(bool vertical, Vector2 last) {
    GridLayoutGroup& grid = gridLayoutGroup();
    const Vector2 cell = grid.cellSize(), spacing = grid.spacing();
    const std::int32_t cc = grid.constraintCount();
    const auto n = static_cast<std::int32_t>(m_children.size());
    // Takes one whole line from the front. m_children keeps its old order during the loop, so `d`
    // still names the right item after siblings have moved.
    for (std::int32_t d = 0; d < cc && d < n; ++d) {
        RectNode* item = m_children[static_cast<std::size_t>(d)].get();
        if (!item) continue;
        item->SetAsLastSibling();
        Vector2 pos = item->anchoredPosition();
        if (vertical) {
            // Every item of the line gets the same y and keeps its x, and so its column. With the
            // last row at -330, a cell height of 100 and spacing 10, the new row is at -440.
            pos.y = last.y - cell.y - spacing.y;
        } else {
            pos.x = last.x + cell.x + spacing.x;
        }
        item->SetAnchoredPosition(pos);
        // One data index per moved item, before it is filled: the item
        // shows the index it was moved to.
        ++m_realIndex;
        // In a last line that is not full, the items past the data are hidden but still counted,
        // so m_realIndex always moves by whole lines and stepping back fits.
        if (m_realIndex > mItemCount - 1) {
            item->sceneObject()->SetActive(false);
        } else {
            UpdateChildren(m_realIndex, *item);
        }
    }
    if (vertical) {
        // The content grows by the line just added, and the driver is told so that it can resize.
        m_contentSize.y += cell.y + spacing.y;
    } else {
        m_contentSize.x += cell.x + spacing.x;
    }
    CallDriver();
    RebuildChildren();
}

void ScrollList::RecycleLastToStart(bool vertical, Vector2 first, std::int32_t firstIndex) {
    GridLayoutGroup& grid = gridLayoutGroup();
    const Vector2 cell = grid.cellSize(), spacing = grid.spacing();
    const std::int32_t cc = grid.constraintCount();
    const auto n = static_cast<std::int32_t>(m_children.size());
    for (std::int32_t j = 0; j < cc && j < n; ++j) {
        // Goes from the last item backwards, each becoming the first sibling, which keeps the
        // line's order. With firstIndex 2 and 2 items per line, the last item gets index 1 and the
        // one before it index 0.
        RectNode* item = m_children[static_cast<std::size_t>(n - 1 - j)].get();
        if (!item) continue;
        item->SetAsFirstSibling();
        Vector2 pos = item->anchoredPosition();
        if (vertical) {
            pos.y = first.y + cell.y + spacing.y;
        } else {
            pos.x = first.x - cell.x - spacing.x;
        }
        item->SetAnchoredPosition(pos);
        // The item may have been hidden as part of a line that ran past the data; rows before the
        // pool exist, so it is shown again.
        item->sceneObject()->SetActive(true);
        UpdateChildren(firstIndex - 1 - j, *item);
    }
    // A vertical list steps its index back before the driver resizes the
    // content, a horizontal one after the children are read again: the
    // driver and a script's "UpdateChildren" see the index at these points.
    if (vertical) {
        m_realIndex -= cc;
        m_contentSize.y -= cell.y + spacing.y;
        CallDriver();
        RebuildChildren();
    } else {
        m_contentSize.x -= cell.x + spacing.x;
        CallDriver();
        RebuildChildren();
        m_realIndex -= cc;
    }
}

void ScrollList::RebuildChildren() {
    SceneObject* obj = sceneObject();
    // Moving siblings changed the child order, so it is read again. Otherwise front() and back()
    // in the next OnScrolled would be the wrong items.
    for (std::size_t k = 0; k < m_children.size() && k < obj->childCount(); ++k) {
        m_children[k] = obj->GetChild(k)->transform().asRectNode();
    }
}

}  // namespace ardel::Components
