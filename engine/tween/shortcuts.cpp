#include "engine/tween/shortcuts.h"

#include <stdexcept>

#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_text.h"

namespace ardel::engine::tween {

namespace {

using Value = TweenerCore::Value;

Value Of(Vector3 v) { return {v.x, v.y, v.z, 0}; }
Value Of(Vector2 v) { return {v.x, v.y, 0, 0}; }
Vector3 V3(const Value& v) { return {v[0], v[1], v[2]}; }
Vector2 V2(const Value& v) { return {v[0], v[1]}; }

// Builds a tweener over a component: it reads and writes through a handle,
// so a destroyed target is noticed, never written to.
template <class C, class Get, class Set>
TweenerPtr Over(C& target, const char* key, int components, Value end, float duration, Get get, Set set) {
    Handle<C> handle(&target);
    auto& runner = TweenRunner::Of(target.engine());
    auto t = std::make_shared<TweenerCore>(
        runner, components, [handle, get] { return get(*handle.get()); },
        [handle, set](const Value& v) { set(*handle.get(), v); }, end, duration,
        [handle] { return static_cast<bool>(handle); });
    t->SetTarget(&target);
    t->SetPropertyKey(key);
    return runner.Add(std::move(t));
}

void CheckAxis(int axis) {
    if (axis < 0 || axis > 2) throw std::invalid_argument("axis " + std::to_string(axis) + " is not 0 (x), 1 (y) or 2 (z)");
}

const char* AxisKey(const char* base, int axis) {
    static const char* const keys[3][4] = {{"position.x", "position.y", "position.z", "position"},
                                           {"localPosition.x", "localPosition.y", "localPosition.z", "localPosition"},
                                           {"localScale.x", "localScale.y", "localScale.z", "localScale"}};
    int row = std::string(base) == "position" ? 0 : std::string(base) == "localPosition" ? 1 : 2;
    return keys[row][axis];
}

}  // namespace

TweenerPtr Move(Transform& t, Vector3 to, float duration, bool snapping) {
    auto tw = Over(t, "position", 3, Of(to), duration, [](Transform& x) { return Of(x.position()); },
                   [](Transform& x, const Value& v) { x.SetPosition(V3(v)); });
    tw->SetSnapping(snapping);
    return tw;
}

TweenerPtr MoveAxis(Transform& t, int axis, float to, float duration, bool snapping) {
    CheckAxis(axis);
    auto k = static_cast<std::size_t>(axis);
    auto tw = Over(t, AxisKey("position", axis), 1, Value{to, 0, 0, 0}, duration,
                   [k](Transform& x) { return Value{Of(x.position())[k], 0, 0, 0}; },
                   [k](Transform& x, const Value& v) {
                       Value p = Of(x.position());
                       p[k] = v[0];
                       x.SetPosition(V3(p));
                   });
    tw->SetSnapping(snapping);
    return tw;
}

TweenerPtr LocalMove(Transform& t, Vector3 to, float duration, bool snapping) {
    auto tw = Over(t, "localPosition", 3, Of(to), duration, [](Transform& x) { return Of(x.localPosition()); },
                   [](Transform& x, const Value& v) { x.SetLocalPosition(V3(v)); });
    tw->SetSnapping(snapping);
    return tw;
}

TweenerPtr LocalMoveAxis(Transform& t, int axis, float to, float duration, bool snapping) {
    CheckAxis(axis);
    auto k = static_cast<std::size_t>(axis);
    auto tw = Over(t, AxisKey("localPosition", axis), 1, Value{to, 0, 0, 0}, duration,
                   [k](Transform& x) { return Value{Of(x.localPosition())[k], 0, 0, 0}; },
                   [k](Transform& x, const Value& v) {
                       Value p = Of(x.localPosition());
                       p[k] = v[0];
                       x.SetLocalPosition(V3(p));
                   });
    tw->SetSnapping(snapping);
    return tw;
}

TweenerPtr Scale(Transform& t, Vector3 to, float duration) {
    return Over(t, "localScale", 3, Of(to), duration, [](Transform& x) { return Of(x.localScale()); },
                [](Transform& x, const Value& v) { x.SetLocalScale(V3(v)); });
}

TweenerPtr ScaleAxis(Transform& t, int axis, float to, float duration) {
    CheckAxis(axis);
    auto k = static_cast<std::size_t>(axis);
    return Over(t, AxisKey("localScale", axis), 1, Value{to, 0, 0, 0}, duration,
                [k](Transform& x) { return Value{Of(x.localScale())[k], 0, 0, 0}; },
                [k](Transform& x, const Value& v) {
                    Value s = Of(x.localScale());
                    s[k] = v[0];
                    x.SetLocalScale(V3(s));
                });
}

TweenerPtr LocalRotate(Transform& t, Vector3 to, float duration, RotateMode mode) {
    if (static_cast<int>(mode) < 0 || static_cast<int>(mode) > 3) throw std::invalid_argument("unknown rotate mode");
    auto tw = Over(t, "localRotation", 3, Of(to), duration, [](Transform& x) { return Of(x.localEulerAngles()); },
                   [](Transform& x, const Value& v) { x.SetLocalEulerAngles(V3(v)); });
    // The axis-adding modes turn by the given angles from where the object is.
    if (mode == RotateMode::WorldAxisAdd || mode == RotateMode::LocalAxisAdd) {
        tw->SetRelative(true);
        tw->SetRotateMode(RotateMode::FastBeyond360);
    } else {
        tw->SetRotateMode(mode);
    }
    return tw;
}

TweenerPtr AnchorPos(RectNode& r, Vector2 to, float duration, bool snapping) {
    auto tw = Over(r, "anchoredPosition", 2, Of(to), duration, [](RectNode& x) { return Of(x.anchoredPosition()); },
                   [](RectNode& x, const Value& v) { x.SetAnchoredPosition(V2(v)); });
    tw->SetSnapping(snapping);
    return tw;
}

TweenerPtr SizeDelta(RectNode& r, Vector2 to, float duration, bool snapping) {
    auto tw = Over(r, "sizeDelta", 2, Of(to), duration, [](RectNode& x) { return Of(x.sizeDelta()); },
                   [](RectNode& x, const Value& v) { x.SetSizeDelta(V2(v)); });
    tw->SetSnapping(snapping);
    return tw;
}

TweenerPtr Fade(Graphic& g, float alpha, float duration) {
    return Over(g, "color.a", 1, Value{alpha, 0, 0, 0}, duration, [](Graphic& x) { return Value{x.color().a, 0, 0, 0}; },
                [](Graphic& x, const Value& v) {
                    Color c = x.color();
                    c.a = v[0];
                    x.SetColor(c);
                });
}

TweenerPtr ColorTo(Graphic& g, Color to, float duration) {
    return Over(g, "color", 4, Value{to.r, to.g, to.b, to.a}, duration,
                [](Graphic& x) {
                    Color c = x.color();
                    return Value{c.r, c.g, c.b, c.a};
                },
                [](Graphic& x, const Value& v) { x.SetColor(Color{v[0], v[1], v[2], v[3]}); });
}

std::shared_ptr<TextTweener> TextTo(Text& t, std::string to, float duration, ScrambleMode mode, std::string scrambleChars) {
    Handle<Text> handle(&t);
    auto& runner = TweenRunner::Of(t.engine());
    auto tw = std::make_shared<TextTweener>(
        runner, [handle] { return handle.get()->text; }, [handle](const std::string& s) { handle.get()->SetText(s); },
        std::move(to), duration, mode, std::move(scrambleChars), [handle] { return static_cast<bool>(handle); });
    tw->SetTarget(&t);
    tw->SetPropertyKey("text");
    return runner.Add(std::move(tw));
}

std::shared_ptr<PathTweener> Path(Transform& t, std::vector<Vector3> waypoints, float duration, PathType type,
                                  PathMode mode, bool local) {
    Handle<Transform> handle(&t);
    auto& runner = TweenRunner::Of(t.engine());
    PathTweener::Getter get = local ? PathTweener::Getter([handle] { return handle.get()->localPosition(); })
                                    : PathTweener::Getter([handle] { return handle.get()->position(); });
    PathTweener::Setter set = local ? PathTweener::Setter([handle](Vector3 v) { handle.get()->SetLocalPosition(v); })
                                    : PathTweener::Setter([handle](Vector3 v) { handle.get()->SetPosition(v); });
    auto tw = std::make_shared<PathTweener>(runner, std::move(get), std::move(set), std::move(waypoints), duration, type,
                                            mode, [handle] { return static_cast<bool>(handle); });
    tw->SetTarget(&t);
    tw->SetPropertyKey(local ? "localPosition" : "position");
    return runner.Add(std::move(tw));
}

}  // namespace ardel::engine::tween
