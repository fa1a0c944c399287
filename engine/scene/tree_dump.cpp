/*
 * Renders the scene tree as text by a depth-first walk. DumpTree starts Line at each root, and
 * Line writes one object, then calls itself for the children one level deeper, all appending to
 * the same string. Inactive objects are printed too, with a mark. Shown adds a few field values
 * read through the component's class description, and Num keeps numbers short so that dumps
 * compare well.
 */
#include "engine/scene/tree_dump.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

namespace {

// Stripping zeros stops at the point, so 100 goes from "100.00" to "100" and keeps its own zeros.
std::string Num(float v) {
    if (std::fabs(v) < 0.005f) v = 0;  // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    std::string s = buf;
    // 12.50 -> 12.5, 12.00 -> 12
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void AppendPoint(std::string& out, Vector3 p) {
    out += '(';
    out += Num(p.x);
    out += ',';
    out += Num(p.y);
    out += ')';
}

// Values that tell what a widget shows, when its class has them.
constexpr const char* kShownFields[] = {"text", "isOn", "value", "interactable"};

std::string Shown(const Component& c) {
    std::string out;
    const ComponentClass* cls = c.componentClass();
    if (!cls) return out;
    for (const char* name : kShownFields) {
        const FieldInfo* f = cls->FindField(name);
        if (!f || !f->get) continue;
        nlohmann::json v;
        try {
            v = f->get(c);
        } catch (const std::exception&) {
            // A getter that throws costs only its own field; the remaining ones are still shown.
            continue;
        }
        // JSON form quotes strings and escapes line breaks, so a multi-line text cannot break the
        // one-line-per-object layout.
        std::string text = v.dump();
        // Text of 61 bytes or more becomes 57 plus the dots, 60 in all.
        if (text.size() > 60) text = text.substr(0, 57) + "...";
        if (!out.empty()) out += ' ';
        out += name;
        out += '=';
        out += text;
    }
    return out;
}

void Line(const SceneObject& obj, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += obj.name();
    // An object switched on itself but not active in the hierarchy has an inactive ancestor to
    // blame.
    if (!obj.activeInHierarchy()) out += obj.activeSelf() ? " (inactive parent)" : " (inactive)";
    const Transform& t = obj.transform();
    if (const RectNode* rn = t.asRectNode()) {
        const auto c = rn->GetWorldCorners();
        // With an upright left edge and a level bottom edge, two opposite corners describe the
        // rect, as in "rect (0,0)-(100,50)"; a rotated one needs all four.
        const bool axisAligned = c[0].x == c[1].x && c[0].y == c[3].y;
        out += " rect ";
        if (axisAligned) {
            AppendPoint(out, c[0]);
            out += '-';
            AppendPoint(out, c[2]);
        } else {
            for (std::size_t i = 0; i < c.size(); ++i) {
                if (i > 0) out += ' ';
                AppendPoint(out, c[i]);
            }
        }
    } else {
        out += " at ";
        AppendPoint(out, t.position());
    }
    std::string comps;
    for (const Component* c : obj.components()) {
        // The transform is already told by the rect or position above.
        if (c == &t) continue;
        const std::string_view cls = c->className();
        std::string name(cls.empty() ? std::string_view("?") : cls);
        if (!c->enabled()) name += "(disabled)";
        const std::string shown = Shown(*c);
        if (!shown.empty()) {
            name += '{';
            name += shown;
            name += '}';
        }
        // Each entry brings its own leading space, so the line reads " : A B{text="Hi"}", and the
        // colon is left out when there are no entries.
        comps += ' ';
        comps += name;
    }
    if (!comps.empty()) {
        out += " :";
        out += comps;
    }
    out += "\n";
    for (std::size_t i = 0; i < obj.childCount(); ++i) Line(*obj.GetChild(i), depth + 1, out);
}

}  // namespace

std::string DumpTree(const Engine& engine) {
    std::string out;
    for (const SceneObject* root : engine.roots()) Line(*root, 0, out);
    return out;
}

}  // namespace ardel::engine
