#include "ui/scroll_list/scroll_list.h"

#include <stdexcept>

#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/layout_rebuilder.h"
#include "ui/scroll_list/scroll_list_driver.h"

namespace ardel::Components {

using engine::GridLayoutGroup;
using engine::RectNode;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {
// The data list's element `index` (0-based), held for the script like any
// value a native object keeps for it.
lua::LuaRef DataAt(const lua::LuaTable& data, std::int32_t index) {
    const std::size_t length = data.Length();
    if (index < 0 || static_cast<std::size_t>(index) >= length) {
        throw std::out_of_range("ScrollList: data index " + std::to_string(index) + " is out of range (" +
                                std::to_string(length) + " data items)");
    }
    auto value = data.Get<lua::LuaRef>(index + 1);
    value.MakeCallback();
    return value;
}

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
    SceneObject* obj = sceneObject();
    if (!m_contentRect) m_contentRect = transform().asRectNode();
    if (!m_gridLayoutGroup) m_gridLayoutGroup = obj->GetComponent<GridLayoutGroup>();
    if (!m_itemGroup) m_itemGroup = obj->GetComponent<engine::ToggleGroup>();
    if (!m_transformDriver) m_transformDriver = obj->GetComponent<Driver::ScrollListDriver>();
    if (!m_scrollRect && obj->parent()) m_scrollRect = obj->parent()->GetComponent<engine::ScrollView>();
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
    if (!m_scrollRect) FindPieces();
    if (!m_scrollRect) Missing(sceneObject(), "the list object's parent has no ScrollView");
    return *m_scrollRect;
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
        set_csCompObj(this);
        m_luaScriptObj = core::NewScriptInstance(luaScriptName, this);
        if (m_luaScriptObj.valid()) {
            m_luaScriptObj.SetHolder("ScrollList.luaScriptObj");
            m_luaUpdateChildren = m_luaScriptObj.Get<lua::LuaFunction>("UpdateChildren");
            m_luaUpdateChildren.SetHolder("ScrollList.m_luaUpdateChildren");
        }
    }
    FindPieces();
    StartTask(InitChildren(), "InitChildren");
}

void ScrollList::OnDestroy() {
    if (auto* sv = m_listeningTo.get(); sv && m_scrollListener) sv->onValueChanged.RemoveListener(m_scrollListener);
    m_scrollListener = 0;
    m_luaUpdateChildren.Reset();
    m_luaScriptObj.Reset();
    m_DataProvider.Reset();
    m_ownData.Reset();
}

// --- properties

void ScrollList::SetItemRender(std::shared_ptr<engine::Template> itemRender) {
    mItemRender = std::move(itemRender);
    CreateChildren();
}

void ScrollList::SetViewRowOrCol(std::int32_t rows) {
    mViewRowOrCol = rows;
    CreateChildren();
}

void ScrollList::set_DataProvider(lua::LuaTable data) {
    if (!data.valid()) return;
    data.MakeCallback();
    m_DataProvider = std::move(data);
    const auto length = static_cast<std::int32_t>(m_DataProvider.Length());
    mItemCount = length;
    if (length <= mViewRowOrCol || mViewRowOrCol < mDefaultViewRowOrCol) {
        mViewRowOrCol = length - 1;
        CreateChildren();
    }
    StartDoInitChildren();
}

void ScrollList::SetDataProvider(const lua::LuaTable& sourceData) {
    lua_State* L = sourceData.state();
    if (!L) return;
    // The copy goes into a table of the list's own, never into one a script
    // handed over through DataProvider (clearing that would empty the
    // script's list); copying the own table into itself changes nothing.
    if (!m_ownData.valid() || m_ownData.state() != L) {
        lua_newtable(L);
        m_ownData = lua::LuaTable(L, -1);
        m_ownData.MakeCallback();
        lua_pop(L, 1);
    }
    if (sourceData.pointer() != m_ownData.pointer()) {
        m_ownData.Push(L);
        const int own = lua_gettop(L);
        for (auto i = static_cast<int>(lua_objlen(L, own)); i >= 1; --i) {
            lua_pushnil(L);
            lua_rawseti(L, own, i);
        }
        sourceData.Push(L);
        const auto n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            lua_rawseti(L, own, i);
        }
        lua_pop(L, 2);
    }
    set_DataProvider(m_ownData.Clone());
}

void ScrollList::SetSelectedIndex(std::int32_t value) {
    if (value == mSelectedIndex) return;
    if (auto* last = lastItem.get(); last && last->IsSelected()) last->MarkSelected(false);
    mSelectedIndex = value;
    lastItem = nullptr;
    for (const auto& child : children) {
        auto* item = child ? child->sceneObject()->GetComponent<ScrollListItem>() : nullptr;
        if (item && item->Index() == value) {
            lastItem = item;
            break;
        }
    }
    if (auto* item = lastItem.get(); item && !item->IsSelected()) item->MarkSelected(true);
    OnChange.Invoke(value);
}

lua::LuaRef ScrollList::SelectedItem() const {
    if (mSelectedIndex == -1 || !m_DataProvider.valid()) return {};
    return DataAt(m_DataProvider, mSelectedIndex);
}

void ScrollList::SetSelectedItem(const lua::LuaRef& value) {
    std::int32_t found = -1;
    if (lua_State* L = m_DataProvider.state()) {
        m_DataProvider.Push(L);
        value.Push(L);
        const auto n = static_cast<std::int32_t>(lua_objlen(L, -2));
        for (std::int32_t i = 1; i <= n && found < 0; ++i) {
            lua_rawgeti(L, -2, i);
            if (lua_rawequal(L, -1, -2)) found = i - 1;
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
    }
    SetSelectedIndex(found);
}

void ScrollList::StartDoInitChildren() { StartTask(InitChildren(), "InitChildren"); }

// --- building the pool

void ScrollList::CreateChildren() {
    SceneObject* obj = sceneObject();
    for (std::size_t i = obj->childCount(); i-- > 0;) engine().DestroyImmediate(obj->GetChild(i));
    if (!mItemRender) return;
    m_gridLayoutGroup = nullptr;
    GridLayoutGroup& grid = gridLayoutGroup();
    grid.SetEnabled(true);
    const std::int32_t cc = grid.constraintCount();
    mViewCount = cc * (mViewRowOrCol + 1);
    for (std::int32_t i = 0; i < mViewCount; ++i) {
        // Made at the top level first, so that its own size is the cell size.
        SceneObject* item = engine().Instantiate(mItemRender->description(), nullptr, mItemRender->source());
        RectNode* itemRect = item->transform().asRectNode();
        if (i == 0 && itemRect) grid.SetCellSize(itemRect->size());
        if (!item->GetComponent<ScrollListItem>()) {
            engine::Log::Error("Error ScrollList:Item must has SelectableItem Component!");
            mItemRender = nullptr;
            CreateChildren();
            engine().DestroyImmediate(item);
            return;
        }
        item->set_name(obj->name() + "_Item" + std::to_string(i));
        item->SetParent(obj);
        item->transform().SetLocalScale({1, 1, 1});
        item->transform().SetLocalPosition({0, 0, 0});
    }
    m_hasInit = false;
    ResizeList();
    StartDoInitChildren();
}

void ScrollList::ResizeList() {
    GridLayoutGroup& grid = gridLayoutGroup();
    const std::int32_t cc = grid.constraintCount();
    mViewCount = cc * (mViewRowOrCol + 1);
    const std::int32_t rows = cc != 0 ? mViewCount / cc : 0;
    const float w = grid.cellSize().x + grid.spacing().x;
    const float h = grid.cellSize().y + grid.spacing().y;
    if (grid.startAxis() == GridLayoutGroup::Axis::Horizontal) {
        mScrollSize = {w * static_cast<float>(cc), h * static_cast<float>(mViewRowOrCol)};
        mContentSize = {w * static_cast<float>(cc), h * static_cast<float>(rows)};
    } else {
        mScrollSize = {w * static_cast<float>(mViewRowOrCol), h * static_cast<float>(cc)};
        mContentSize = {w * static_cast<float>(rows), h * static_cast<float>(cc)};
    }
    CallDriver();
}

void ScrollList::CallDriver() { transformDriver().OnChange(); }

engine::FrameTask ScrollList::InitChildren() {
    co_await engine::wait::Seconds{0.01};
    if (!m_hasInit) {
        GridLayoutGroup& grid = gridLayoutGroup();
        RectNode& content = contentRect();
        // Measure the grid's own placement even when the items came after
        // this frame's layout step (made outside a frame, say).
        if (grid.isActiveAndEnabled()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
        grid.SetEnabled(false);  // from now on the list places the items itself
        gridLayoutPos = content.anchoredPosition();
        gridLayoutSize = content.sizeDelta();
        mViewCount = grid.constraintCount() * (mViewRowOrCol + 1);
        childsAnchoredPosition.clear();
        childsSiblingIndex.clear();
        // One recycling listener per list: a listener added on every pass
        // would run the step once per pass on each notification, moving
        // several rows at a time towards the start.
        engine::ScrollView& sv = scrollView();
        if (m_listeningTo.get() != &sv || !m_scrollListener) {
            if (auto* old = m_listeningTo.get(); old && m_scrollListener) old->onValueChanged.RemoveListener(m_scrollListener);
            m_scrollListener = sv.onValueChanged.AddListener([h = engine::Handle<ScrollList>(this)](Vector2) {
                if (auto* self = h.get()) self->UpdateChildren();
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
            childsAnchoredPosition.emplace_back(r, r ? r->anchoredPosition() : Vector2{});
            childsSiblingIndex.emplace_back(r, static_cast<std::int32_t>(k));
        }
        m_hasInit = true;
    }
    ResetAll();
}

void ScrollList::ResetAll() {
    realIndex_ = -1;
    children.clear();
    for (const auto& [node, index] : childsSiblingIndex) {
        if (node) node->SetSiblingIndex(index);
    }
    SceneObject* obj = sceneObject();
    for (std::size_t k = 0; k < obj->childCount(); ++k) {
        SceneObject* child = obj->GetChild(k);
        child->SetActive(static_cast<std::int32_t>(k) < mItemCount);
        RectNode* r = child->transform().asRectNode();
        if (!r) Missing(obj, ("the child '" + child->name() + "' has no RectNode").c_str());
        for (const auto& [node, position] : childsAnchoredPosition) {
            if (node == r) {
                r->SetAnchoredPosition(position);
                break;
            }
        }
        children.emplace_back(r);
        UpdateChildren(static_cast<std::int32_t>(k), *r);
    }
    RectNode& content = contentRect();
    content.SetAnchoredPosition(gridLayoutPos);
    content.SetSizeDelta(gridLayoutSize);
    startPosition = content.anchoredPosition();
    realIndex_ = static_cast<std::int32_t>(children.size()) - 1;
    ResizeList();
    SetSelectedIndex(0);
}

// --- filling and recycling

void ScrollList::UpdateChildren(std::int32_t index, RectNode& trans) {
    if (m_luaUpdateChildren.valid()) {
        m_luaUpdateChildren.Call(m_luaScriptObj, index, &trans);
        return;
    }
    if (index < 0 || index >= mItemCount) return;
    auto* item = trans.sceneObject()->GetComponent<ScrollListItem>();
    if (!item) return;
    item->SetIndex(index);
    if (!m_DataProvider.valid()) return;
    const bool selected = index == mSelectedIndex;
    if (selected != item->IsSelected()) item->MarkSelected(selected);
    item->SetData(DataAt(m_DataProvider, index));
}

void ScrollList::UpdateChildren() {
    ++m_recyclingSteps;
    SceneObject* obj = sceneObject();
    if (static_cast<std::int32_t>(obj->childCount()) < mViewCount) return;
    RectNode& content = contentRect();
    const Vector2 p = content.anchoredPosition();
    if (children.empty() || !children.front() || !children.back()) {
        startPosition = p;
        return;
    }
    GridLayoutGroup& grid = gridLayoutGroup();
    const Vector2 cell = grid.cellSize(), spacing = grid.spacing();
    const auto n = static_cast<std::int32_t>(children.size());
    const Vector2 first = children.front()->anchoredPosition();
    const Vector2 last = children.back()->anchoredPosition();
    const std::int32_t firstIndex = realIndex_ - n + 1;
    RectNode* view = scrollView().transform().asRectNode();
    if (!view) Missing(obj, "the scroll view's object has no RectNode");
    const Vector2 viewSize = view->size();
    auto world = [](const RectNode& r, float x, float y) { return r.TransformPoint(Vector3{x, y, 0}); };
    if (grid.constraint() == GridLayoutGroup::Constraint::FixedColumnCount) {
        if (p.y - startPosition.y > 0) {
            if (realIndex_ < mItemCount - 1 && world(*view, 0, 0).y <= world(content, first.x, first.y - cell.y).y) {
                RecycleFirstToEnd(true, last);
            }
        } else if (n < realIndex_ + 1 &&
                   world(content, last.x, last.y).y < world(*view, 0, -viewSize.y - spacing.y).y) {
            RecycleLastToStart(true, first, firstIndex);
        }
    } else {
        if (p.x - startPosition.x < 0) {
            if (realIndex_ < mItemCount - 1 && world(content, first.x + cell.x, first.y).x <= world(*view, 0, 0).x) {
                RecycleFirstToEnd(false, last);
            }
        } else if (n < realIndex_ + 1 &&
                   world(content, last.x, last.y).x >= world(*view, viewSize.x + spacing.x, 0).x) {
            RecycleLastToStart(false, first, firstIndex);
        }
    }
    startPosition = p;
}

void ScrollList::RecycleFirstToEnd(bool vertical, Vector2 last) {
    GridLayoutGroup& grid = gridLayoutGroup();
    const Vector2 cell = grid.cellSize(), spacing = grid.spacing();
    const std::int32_t cc = grid.constraintCount();
    const auto n = static_cast<std::int32_t>(children.size());
    for (std::int32_t d = 0; d < cc && d < n; ++d) {
        RectNode* item = children[static_cast<std::size_t>(d)].get();
        if (!item) continue;
        item->SetAsLastSibling();
        Vector2 pos = item->anchoredPosition();
        if (vertical) {
            pos.y = last.y - cell.y - spacing.y;
        } else {
            pos.x = last.x + cell.x + spacing.x;
        }
        item->SetAnchoredPosition(pos);
        ++realIndex_;
        if (realIndex_ > mItemCount - 1) {
            item->sceneObject()->SetActive(false);
        } else {
            UpdateChildren(realIndex_, *item);
        }
    }
    if (vertical) {
        mContentSize.y += cell.y + spacing.y;
    } else {
        mContentSize.x += cell.x + spacing.x;
    }
    CallDriver();
    RebuildChildren();
}

void ScrollList::RecycleLastToStart(bool vertical, Vector2 first, std::int32_t firstIndex) {
    GridLayoutGroup& grid = gridLayoutGroup();
    const Vector2 cell = grid.cellSize(), spacing = grid.spacing();
    const std::int32_t cc = grid.constraintCount();
    const auto n = static_cast<std::int32_t>(children.size());
    for (std::int32_t j = 0; j < cc && j < n; ++j) {
        RectNode* item = children[static_cast<std::size_t>(n - 1 - j)].get();
        if (!item) continue;
        item->SetAsFirstSibling();
        Vector2 pos = item->anchoredPosition();
        if (vertical) {
            pos.y = first.y + cell.y + spacing.y;
        } else {
            pos.x = first.x - cell.x - spacing.x;
        }
        item->SetAnchoredPosition(pos);
        item->sceneObject()->SetActive(true);
        UpdateChildren(firstIndex - 1 - j, *item);
    }
    if (vertical) {
        realIndex_ -= cc;
        mContentSize.y -= cell.y + spacing.y;
        CallDriver();
        RebuildChildren();
    } else {
        mContentSize.x -= cell.x + spacing.x;
        CallDriver();
        RebuildChildren();
        realIndex_ -= cc;
    }
}

void ScrollList::RebuildChildren() {
    SceneObject* obj = sceneObject();
    for (std::size_t k = 0; k < children.size() && k < obj->childCount(); ++k) {
        children[k] = obj->GetChild(k)->transform().asRectNode();
    }
}

}  // namespace ardel::Components
