// Script bindings of the visual helpers and the pager.
//   local g = obj:AddComponent("Gradient2")          -- or "Gradient"
//   g.topColor = {255, 0, 0, 255}                    -- 8-bit r, g, b[, a]
//   g:ModifyVertices(list)  -- list of {x, y, u, v, r, g, b, a} (GetVertex's form), recoloured in place
//   local pv = obj:GetComponent("PageView")
//   pv.OnPageChanged = function(index) ... end       -- 0-based page index; nil clears
//   pv:pageTo(2); pv.currentPageIndex; pv.posList
//   obj:GetComponent("UICanHideInputField"):DoUpdateLabel()
//   local fx = button:GetComponent("ButtonEffect")
//   fx:SetLabel("OK"); fx:SetInteractable(false); fx.label; fx:SetColor("Pressed")
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/lua_ref.h"
#include "engine/ui/input_field.h"
#include "ui/visual/button_effect.h"
#include "ui/visual/gradient.h"
#include "ui/visual/page_view.h"
#include "ui/visual/ui_can_hide_input_field.h"

namespace ardel {

namespace {

std::vector<int> ColorList(engine::Color32 c) { return {c.r, c.g, c.b, c.a}; }

engine::Color32 ColorFromList(const std::vector<double>& v) {
    if (v.size() != 3 && v.size() != 4) throw std::invalid_argument("a colour is {r, g, b} or {r, g, b, a}, each 0..255");
    std::uint8_t ch[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!(v[i] >= 0 && v[i] <= 255)) throw std::invalid_argument("colour channels are 0..255");
        ch[i] = static_cast<std::uint8_t>(v[i]);
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

// Reads the script's vertex tables, recolours them and writes the colours back
// into the same tables, so the list changes in place as it does in C++.
template <class G>
void ModifyLuaVertices(const G& g, const lua::LuaTable& list) {
    const std::size_t n = list.Length();
    std::vector<engine::UIVertex> verts(n);
    std::vector<lua::LuaTable> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto entry = list.Get<lua::LuaTable>(static_cast<int>(i + 1));
        if (entry.Length() < 2) throw std::invalid_argument("a vertex is {x, y, u, v, r, g, b, a}");
        engine::UIVertex& v = verts[i];
        v.position = {static_cast<float>(entry.Get<double>(1)), static_cast<float>(entry.Get<double>(2)), 0};
        entries.push_back(std::move(entry));
    }
    g.ModifyVertices(verts);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = verts[i].color;
        entries[i].Set(5, static_cast<int>(c.r));
        entries[i].Set(6, static_cast<int>(c.g));
        entries[i].Set(7, static_cast<int>(c.b));
        entries[i].Set(8, static_cast<int>(c.a));
    }
}

template <class G>
void BindGradient(const char* name) {
    lua::Class<G>(name)
        .template Base<engine::Component>()
        .Property("topColor", [](const G& g) { return ColorList(g.topColor); },
                  [](G& g, const std::vector<double>& c) {
                      g.topColor = ColorFromList(c);
                      g.Refresh();
                  })
        .Property("bottomColor", [](const G& g) { return ColorList(g.bottomColor); },
                  [](G& g, const std::vector<double>& c) {
                      g.bottomColor = ColorFromList(c);
                      g.Refresh();
                  })
        .Method("ModifyVertices", [](const G& g, lua::LuaTable list) { ModifyLuaVertices(g, list); })
        .Params("vertexList");
}

}  // namespace

void RegisterVisualHelperBindings() {
    using ui::PageView;
    BindGradient<ui::Gradient2>("Gradient2");
    BindGradient<ui::Gradient>("Gradient");

    lua::Class<ui::UICanHideInputField>("UICanHideInputField")
        .Base<engine::InputField>()
        .Method<&ui::UICanHideInputField::DoUpdateLabel>("DoUpdateLabel");

    lua::Class<ui::ButtonEffect>("ButtonEffect")
        .Base<engine::Component>()
        // Writing the field alone does not change the texts; SetLabel does.
        .Property("label", [](const ui::ButtonEffect& e) { return e.label; },
                  [](ui::ButtonEffect& e, const std::string& s) { e.label = s; })
        .Property("m_isInteractable", &ui::ButtonEffect::isInteractable)
        .Method<&ui::ButtonEffect::SetLabel>("SetLabel")
        .Params("label")
        .Method<&ui::ButtonEffect::SetInteractable>("SetInteractable")
        .Params("enable")
        .Method<&ui::ButtonEffect::SetColor>("SetColor")
        .Params("selectionState");

    lua::Class<PageView>("PageView")
        .Base<engine::Component>()
        .Property("rect", &PageView::rect)
        .Property("targethorizontal", [](const PageView& p) { return p.targethorizontal; },
                  [](PageView& p, float v) { p.targethorizontal = v; })
        .Property("isDrag", [](const PageView& p) { return p.isDrag; })
        .Property("posList", [](const PageView& p) { return p.posList; })
        .Property("currentPageIndex", [](const PageView& p) { return p.currentPageIndex; })
        // Reads true while a handler is set.
        .Property("OnPageChanged", [](const PageView& p) { return static_cast<bool>(p.OnPageChanged); },
                  [](PageView& p, std::function<void(std::int32_t)> f) { p.OnPageChanged = std::move(f); })
        .Property("stopMove", [](const PageView& p) { return p.stopMove; })
        .Property("smooting", [](const PageView& p) { return p.smooting; }, [](PageView& p, float v) { p.smooting = v; })
        .Property("sensitivity", [](const PageView& p) { return p.sensitivity; },
                  [](PageView& p, float v) { p.sensitivity = v; })
        .Property("startTime", [](const PageView& p) { return p.startTime; })
        .Property("startDragHorizontal", [](const PageView& p) { return p.startDragHorizontal; })
        .Method<&PageView::pageTo>("pageTo")
        .Params("index")
        .Method<&PageView::SetPageIndex>("SetPageIndex")
        .Params("index");
}

}  // namespace ardel
