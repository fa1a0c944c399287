// Script bindings of the tween runner (engine/tween/, docs/tween.md).
// Every tween reaches Lua as one userdata of its own class (CS.Sequence,
// CS.TweenerCore...), the same one each time, so the setters chain
// (`t:SetEase(CS.Ease.OutBack):SetLoops(2)`) and tweens compare with ==.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/stack_check.h"
#include "bridge/tween_lua.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_text.h"

namespace ardel::lua {

namespace tw = engine::tween;

namespace {

// Exposes the tween runner to Lua: one registration call binds the enums, the tween classes, a
// reusable settings object and the tables of static functions. Statics look up the runner of the
// current engine on each call, and the tweens they return go through PushTween, which keeps one
// userdata per live tween in a weak table in the Lua registry. Setters turn the tween reference
// back into a shared pointer with Self, so a chained call gets that same userdata again. Script
// functions are wrapped before the engine stores them, and values of one to four numbers travel in
// a common four-slot Value.
const char kTweenCacheKey = 0;

// Pushes a tween as the userdata of its most derived bound class, reusing
// the userdata a weak table still holds for it.
int PushTween(lua_State* L, const std::shared_ptr<tw::Tween>& t) {
    // Every path out of here leaves exactly one new value on the stack: nil for a null pointer,
    // the cached userdata, or a fresh one. The cache table and its keys must be gone by then,
    // which is what the pops and removes below see to.
    ARDEL_LUA_STACK_CHECK(L, 1);
    if (!t) {
        lua_pushnil(L);
        return 1;
    }
    // The address of kTweenCacheKey is the registry key, so no string key can collide with it; the
    // char's value is never read. The const_cast only satisfies the Lua signature, nothing writes
    // through the pointer.
    lua_pushlightuserdata(L, const_cast<char*>(&kTweenCacheKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The first tween pushed in a Lua state finds no cache and builds one. The registry belongs to
    // the state, so a new state starts with its own empty cache.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        // Mode "v" makes the values weak. The userdata shares ownership of its tween, so a strong
        // table would keep alive every tween a script has ever seen.
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, const_cast<char*>(&kTweenCacheKey));
        // Pushes a second reference to the cache, since the rawset below pops its key and value.
        // The first reference stays on top of the stack, just as if the table had been found.
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // The key is the address of the Tween base, so the lookup gives the same answer whichever
    // derived type the caller held. An address can't pass to another tween while its entry lives,
    // because the cached userdata still owns the first one.
    lua_pushlightuserdata(L, t.get());
    lua_rawget(L, -2);
    // On a hit the cache table sits just under the userdata; removing it leaves the userdata as
    // the single result. This is what makes two pushes of one tween compare equal in Lua.
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return 1;
    }
    lua_pop(L, 1);
    // The type of the pointer handed in selects the class slot, and with it the methods the script
    // sees. The shared pointer goes along as owner, while typed is the address already adjusted to
    // that class.
    auto push = [&](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        detail::PushPlain(L, ClassSlot<T>::info, t, typed);
    };
    // Derived classes are tested before their bases: TweenerCore and PathTweener both bind Tweener
    // as base, so testing Tweener first would hide ChangeEndValue and PointAt from scripts. A
    // tween that matches none of the four casts goes out as a plain Tween. The class is settled
    // here once, since later pushes reuse the userdata.
    if (auto* s = dynamic_cast<tw::Sequence*>(t.get())) {
        push(s);
    } else if (auto* c = dynamic_cast<tw::TweenerCore*>(t.get())) {
        push(c);
    } else if (auto* p = dynamic_cast<tw::PathTweener*>(t.get())) {
        push(p);
    } else if (auto* x = dynamic_cast<tw::Tweener*>(t.get())) {
        push(x);
    } else {
        push(t.get());
    }
    // Stores the new userdata in the cache. With cache, userdata, key and userdata copy on the
    // stack, the cache is at -4 when rawset runs; rawset pops the last two, and the remove then
    // drops the cache from under the result.
    lua_pushlightuserdata(L, t.get());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
    return 1;
}

}  // namespace

// Tweens travel through PushTween; taken back they share the userdata's ownership.
#define ARDEL_TWEEN_STACK(T)                                                                 \
    template <>                                                                              \
    struct Stack<std::shared_ptr<T>> {                                                       \
        static bool is(lua_State* L, int idx) { return lua_isnil(L, idx) || Stack<T>::is(L, idx); } \
        static std::shared_ptr<T> get(lua_State* L, int idx) {                               \
            if (lua_isnoneornil(L, idx)) return nullptr;                                     \
            T* p = Stack<T>::pointer(L, idx);                                                \
            return std::shared_ptr<T>(detail::ToBox(L, idx)->owner, p);                      \
        }                                                                                    \
        static int push(lua_State* L, const std::shared_ptr<T>& value) { return PushTween(L, value); } \
    };
// These specializations must stand before the bindings that first use them, or the compiler would
// already have instantiated the general Stack. Nil and a missing argument become a null pointer.
// Otherwise get builds a shared pointer that counts on the userdata's owner but points at the T
// inside, so the tween outlives the userdata if the engine keeps the pointer.
ARDEL_TWEEN_STACK(tw::Tween)
ARDEL_TWEEN_STACK(tw::Tweener)
ARDEL_TWEEN_STACK(tw::TweenerCore)
ARDEL_TWEEN_STACK(tw::PathTweener)
ARDEL_TWEEN_STACK(tw::TextTweener)
ARDEL_TWEEN_STACK(tw::CallbackTween)
ARDEL_TWEEN_STACK(tw::Sequence)
#undef ARDEL_TWEEN_STACK

namespace {

using engine::Color;
using engine::Engine;
using engine::Vector2;
using engine::Vector3;
using Value = tw::TweenerCore::Value;

// Resolved anew on each call, so no binding holds on to a runner: after a change of current engine
// the same Lua function acts on the new engine's runner.
tw::TweenRunner& Runner() { return tw::TweenRunner::Of(Engine::Current()); }

// Turns the reference a setter returns into a shared pointer that Lua can take. The tween must
// already be owned by a shared pointer, as shared_from_this requires. The static type may be just
// Tween: in `seq:SetDelay(1):Append(t)` SetDelay returns a Tween, but PushTween finds the Sequence
// userdata again, so Append is still there.
template <class T>
std::shared_ptr<T> Self(T& t) {
    return std::static_pointer_cast<T>(t.shared_from_this());
}

// A script function held as a callback: it does nothing once its environment is gone.
tw::TweenCallback ScriptCallback(LuaFunction fn) { return ToFunction<void>(std::move(fn)); }

// Wraps a native curve in a type of its own so it can pass through Lua as a userdata. SetEase has
// an overload for it that hands fn straight to the tween, with no call into Lua per evaluation.
struct EaseCurve {
    tw::EaseFunction fn;
};

// Adapts a script function to the engine's curve signature. The function gets the raw time and
// duration and must do the division itself: a linear curve is `function(t, d) return t / d end`.
tw::EaseFunction ScriptEase(LuaFunction fn) {
    // Refused here, so the error surfaces in the script's SetEase call instead of later, when the
    // tween first evaluates its curve.
    if (!fn.valid()) throw std::invalid_argument("SetEase: the ease curve is nil");
    auto f = ToFunction<double, double, double>(std::move(fn));
    // The closure owns the wrapped function, so the curve stays callable for as long as the tween
    // holds it. Lua works in doubles, so the floats widen on the way in and the result narrows on
    // the way out.
    return [f](float time, float duration) { return static_cast<float>(f(time, duration)); };
}

// Nil gives -1 and not 0, because 0 is what the id overloads below pass in the target position.
// `Kill(nil)` on an object therefore asks for target -1 and doesn't turn into an id call.
std::int64_t TargetId(engine::Object* o) { return o ? static_cast<std::int64_t>(o->instance_id()) : -1; }

// A Lua getter and setter pair for CS.TweenRunner.To: a component count and
// how a value of it travels.
template <int N, class V>
std::shared_ptr<tw::TweenerCore> ScriptTo(LuaFunction getter, LuaFunction setter, const V& end, float duration,
                                          Value (*toValue)(const V&), V (*fromValue)(const Value&)) {
    // Both functions are checked before anything is created, so a bad argument leaves no half-made
    // tween in the runner. N is the number of driven components, and the two conversions map V to
    // and from the four-slot Value.
    if (!getter.valid() || !setter.valid()) throw std::invalid_argument("To: the getter and the setter are functions");
    getter.MakeCallback();
    setter.MakeCallback();
    // The functions move into shared storage because two closures need each of them: the getter or
    // setter closure that calls it, and the last closure, which asks whether it has been released.
    auto g = std::make_shared<LuaFunction>(std::move(getter));
    auto s = std::make_shared<LuaFunction>(std::move(setter));
    // The runner sees only Value, while the script sees V. With an end of 5 and N = 1 the end is
    // stored as {5, 0, 0, 0}, the getter's number is packed the same way, and the setter is called
    // with slot 0 alone. The final predicate turns false as soon as either function is released,
    // which tells the runner that the pair can no longer be called.
    return Runner().To(
        N, [g, toValue] { return toValue(g->template Call<V>()); },
        [s, fromValue](const Value& v) { s->Call(fromValue(v)); }, toValue(end), duration,
        [g, s] { return !g->released() && !s->released(); });
}

// Unused slots are filled with 0, here and in the other From conversions. The double narrows to
// float, so a script's 0.1 is held with float precision.
Value FromNumber(const double& d) { return {static_cast<float>(d), 0, 0, 0}; }
// Widens slot 0 back to the double Lua uses; the other three slots carry nothing for a number.
double ToNumberValue(const Value& v) { return v[0]; }
Value FromV2(const Vector2& v) { return {v.x, v.y, 0, 0}; }
Vector2 ToV2(const Value& v) { return {v[0], v[1]}; }
// The order x, y, z must agree with ToV3, as the setter rebuilds its vector by slot position.
Value FromV3(const Vector3& v) { return {v.x, v.y, v.z, 0}; }
Vector3 ToV3(const Value& v) { return {v[0], v[1], v[2]}; }
// A color is the one kind that fills all four slots, with alpha last.
Value FromColor(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Color ToColorValue(const Value& v) { return {v[0], v[1], v[2], v[3]}; }

// Cuts off the padding so that scripts see just the driven components: a two-component tween
// holding {3, 4, 0, 0} reads as the list {3, 4}.
std::vector<double> Components(const tw::TweenerCore& t, const Value& v) {
    return std::vector<double>(v.begin(), v.begin() + t.components());
}

// Guards the Change methods against a value of the wrong width. The match must be exact: a Vector2
// given to a three-component tween throws, since its padded z of 0 would otherwise pass for a real
// target.
Value Checked(const tw::TweenerCore& t, const Value& v, int given) {
    if (given != t.components()) {
        throw std::invalid_argument("the tween drives " + std::to_string(t.components()) +
                                    " components; the value given has " + std::to_string(given));
    }
    return v;
}

// ChangeEndValue and friends for one kind of end value.
template <class Arg>
void AddValueKind(Class<tw::TweenerCore>& core, Value (*convert)(const Arg&), int given) {
    // Adds one set of overloads for the argument type Arg; each further call adds to the same
    // method names. The converter and width are captured by value because the lambdas live on in
    // the binding after this function returns.
    core.Method("ChangeEndValue", [convert, given](tw::TweenerCore& t, const Arg& v) {
            // Conversion and check run before the tween is touched, so a value of the wrong width
            // throws and leaves the old end value in place.
            return Self(t.ChangeEndValue(Checked(t, convert(v), given)));
        })
        .Params("v")
        .Method("ChangeEndValue", [convert, given](tw::TweenerCore& t, const Arg& v, bool snapStart) {
            return Self(t.ChangeEndValue(Checked(t, convert(v), given), snapStart));
        })
        .Params("v, snapStart")
        .Method("ChangeStartValue", [convert, given](tw::TweenerCore& t, const Arg& v) {
            return Self(t.ChangeStartValue(Checked(t, convert(v), given)));
        })
        .Params("v")
        .Method("ChangeValues", [convert, given](tw::TweenerCore& t, const Arg& from, const Arg& to) {
            // Both ends are checked before ChangeValues runs, so the tween never takes a new start
            // together with a rejected end.
            return Self(t.ChangeValues(Checked(t, convert(from), given), Checked(t, convert(to), given)));
        })
        .Params("from, to");
}

}  // namespace

// Binds everything in one pass: enums, then the tween classes with each base ahead of the classes
// that name it, then the settings object and the static tables. The strings are the names scripts
// use, so renaming one breaks the scripts that call it.
void RegisterTweenBindings() {
    // Unset and Custom are bound along with the real curves, so a script can compare a tween's
    // ease with them. The defaultEaseType setter further down refuses both.
    Enum<tw::Ease>("Ease")
        .Value("Unset", tw::Ease::Unset)
        .Value("Linear", tw::Ease::Linear)
        .Value("InSine", tw::Ease::InSine).Value("OutSine", tw::Ease::OutSine).Value("InOutSine", tw::Ease::InOutSine)
        .Value("InQuad", tw::Ease::InQuad).Value("OutQuad", tw::Ease::OutQuad).Value("InOutQuad", tw::Ease::InOutQuad)
        .Value("InCubic", tw::Ease::InCubic).Value("OutCubic", tw::Ease::OutCubic).Value("InOutCubic", tw::Ease::InOutCubic)
        .Value("InQuart", tw::Ease::InQuart).Value("OutQuart", tw::Ease::OutQuart).Value("InOutQuart", tw::Ease::InOutQuart)
        .Value("InQuint", tw::Ease::InQuint).Value("OutQuint", tw::Ease::OutQuint).Value("InOutQuint", tw::Ease::InOutQuint)
        .Value("InExpo", tw::Ease::InExpo).Value("OutExpo", tw::Ease::OutExpo).Value("InOutExpo", tw::Ease::InOutExpo)
        .Value("InCirc", tw::Ease::InCirc).Value("OutCirc", tw::Ease::OutCirc).Value("InOutCirc", tw::Ease::InOutCirc)
        .Value("InElastic", tw::Ease::InElastic).Value("OutElastic", tw::Ease::OutElastic)
        .Value("InOutElastic", tw::Ease::InOutElastic)
        .Value("InBack", tw::Ease::InBack).Value("OutBack", tw::Ease::OutBack).Value("InOutBack", tw::Ease::InOutBack)
        .Value("InBounce", tw::Ease::InBounce).Value("OutBounce", tw::Ease::OutBounce)
        .Value("InOutBounce", tw::Ease::InOutBounce)
        .Value("Custom", tw::Ease::Custom);
    Enum<tw::LoopType>("LoopType")
        .Value("Restart", tw::LoopType::Restart)
        .Value("Yoyo", tw::LoopType::Yoyo)
        .Value("Incremental", tw::LoopType::Incremental);
    Enum<tw::TweenType>("TweenType")
        .Value("Tweener", tw::TweenType::Tweener)
        .Value("Sequence", tw::TweenType::Sequence)
        .Value("Callback", tw::TweenType::Callback);
    Enum<tw::UpdateType>("UpdateType")
        .Value("Normal", tw::UpdateType::Normal)
        .Value("Late", tw::UpdateType::Late)
        .Value("Fixed", tw::UpdateType::Fixed)
        .Value("Manual", tw::UpdateType::Manual);
    Enum<tw::AutoPlay>("AutoPlay")
        .Value("None", tw::AutoPlay::None)
        .Value("AutoPlaySequences", tw::AutoPlay::AutoPlaySequences)
        .Value("AutoPlayTweeners", tw::AutoPlay::AutoPlayTweeners)
        .Value("All", tw::AutoPlay::All);
    Enum<tw::AxisConstraint>("AxisConstraint")
        .Value("None", tw::AxisConstraint::None)
        .Value("X", tw::AxisConstraint::X)
        .Value("Y", tw::AxisConstraint::Y)
        .Value("Z", tw::AxisConstraint::Z)
        .Value("W", tw::AxisConstraint::W);
    Enum<tw::RotateMode>("RotateMode")
        .Value("Fast", tw::RotateMode::Fast)
        .Value("FastBeyond360", tw::RotateMode::FastBeyond360)
        .Value("WorldAxisAdd", tw::RotateMode::WorldAxisAdd)
        .Value("LocalAxisAdd", tw::RotateMode::LocalAxisAdd);
    Enum<tw::ScrambleMode>("ScrambleMode")
        .Value("None", tw::ScrambleMode::None)
        .Value("All", tw::ScrambleMode::All)
        .Value("Uppercase", tw::ScrambleMode::Uppercase)
        .Value("Lowercase", tw::ScrambleMode::Lowercase)
        .Value("Numerals", tw::ScrambleMode::Numerals)
        .Value("Custom", tw::ScrambleMode::Custom);
    Enum<tw::PathType>("PathType").Value("Linear", tw::PathType::Linear).Value("CatmullRom", tw::PathType::CatmullRom);
    Enum<tw::PathMode>("PathMode")
        .Value("Ignore", tw::PathMode::Ignore)
        .Value("Full3D", tw::PathMode::Full3D)
        .Value("TopDown2D", tw::PathMode::TopDown2D)
        .Value("Sidescroller2D", tw::PathMode::Sidescroller2D);
    Enum<tw::LogBehaviour>("LogBehaviour")
        .Value("Default", tw::LogBehaviour::Default)
        .Value("Verbose", tw::LogBehaviour::Verbose)
        .Value("ErrorsOnly", tw::LogBehaviour::ErrorsOnly);

    // Lets a script sample a native curve by hand. It takes elapsed time and total duration, as
    // the engine's own calls do, not a progress from 0 to 1.
    Class<EaseCurve>("EaseCurve").Method("Evaluate", [](const EaseCurve& c, float time, float duration) {
        return c.fn(time, duration);
    })
        .Params("time, duration");
    // An empty type that only gives the static functions a class to hang on; no object of it is
    // made. StopMotion wraps its result in EaseCurve so that it can go directly into SetEase.
    struct EaseFactoryStatics {};
    Class<EaseFactoryStatics>("EaseFactory")
        .Static("StopMotion", [](int fps) { return EaseCurve{tw::EaseFactory::StopMotion(fps)}; })
        .Params("fps")
        .Static("StopMotion", [](int fps, tw::Ease ease) { return EaseCurve{tw::EaseFactory::StopMotion(fps, ease)}; })
        .Params("fps, ease")
        // The standard curves by value, for scripts that ease by hand.
        .Static("Evaluate", [](tw::Ease ease, float t) { return tw::Evaluate(ease, t); })
        .Params("ease, t");

    // CS.TweenCallback(fn) is fn: a script function is the tween callback.
    struct TweenCallbackTag {};
    // The constructor hands back the function it was given, so no TweenCallbackTag object exists
    // and the result works wherever a plain function does.
    Class<TweenCallbackTag>("TweenCallback").Constructor([](LuaFunction fn) { return fn; })
        .Params("callback");

    using tw::Tween;
    // The members shared by all tweens; derived classes get them through Base. Setters are lambdas
    // so they can return Self for chaining. Methods such as Restart, Goto and Kill are bound twice
    // because a member pointer doesn't carry C++ default arguments: the short lambda lets the
    // compiler fill them in, while the pointer form takes the argument from the script.
    Class<Tween>("Tween")
        .Property("tweenType", &Tween::tweenType)
        .Property("id", [](const Tween& t) -> std::optional<std::string> {
            // An id is a string, a number or not set. A string comes back as it is, a number is
            // formatted below, and an unset id gives an empty optional.
            if (auto* s = std::get_if<std::string>(&t.id())) return *s;
            if (auto* d = std::get_if<double>(&t.id())) {
                // A number id reads as its shortest digits ("7", "0.5").
                char buf[32] = {};
                // Raises the precision until the text parses back to the same double. For 12.5,
                // one digit gives 1e+01 and two give 12, both different; three give 12.5 and the
                // loop stops. Seventeen significant digits are enough for any finite double, so
                // the last pass is exact at the latest.
                for (int precision = 1; precision <= 17; ++precision) {
                    // The longest text at 17 digits, with sign, point and a three-digit exponent,
                    // takes 24 characters, so 32 bytes leave room for the terminator.
                    std::snprintf(buf, sizeof buf, "%.*g", precision, *d);
                    if (std::strtod(buf, nullptr) == *d) break;
                }
                return std::string(buf);
            }
            return std::nullopt;
        })
        .Property("target", &Tween::target)
        .Property("isNested", &Tween::IsNested)
        .Property("loopType", &Tween::loopType)
        .Property("ease", &Tween::ease)
        .Property("updateType", &Tween::updateType)
        .Property("autoKill", [](const Tween& t) { return t.autoKill(); },
                  [](Tween& t, bool on) { t.SetAutoKill(on); })
        .Property("timeScale", &Tween::timeScale,
                  [](Tween& t, float s) { t.SetTimeScale(s); })
        .Method("SetEase", [](Tween& t, tw::Ease e) { return Self(t.SetEase(e)); })
        .Params("e")
        .Method("SetEase", [](Tween& t, tw::Ease e, float o) { return Self(t.SetEase(e, o)); })
        .Params("e, o")
        .Method("SetEase", [](Tween& t, tw::Ease e, float a, float p) { return Self(t.SetEase(e, a, p)); })
        .Params("e, a, p")
        .Method("SetEase", [](Tween& t, const EaseCurve& c) { return Self(t.SetEase(c.fn)); })
        .Params("c")
        // function(time, duration) -> eased progress (0 at the start, 1 at the end)
        .Method("SetEase", [](Tween& t, LuaFunction fn) { return Self(t.SetEase(ScriptEase(std::move(fn)))); })
        .Params("fn")
        .Method("SetLoops", [](Tween& t, int loops) { return Self(t.SetLoops(loops)); })
        .Params("loops")
        .Method("SetLoops", [](Tween& t, int loops, tw::LoopType type) { return Self(t.SetLoops(loops, type)); })
        .Params("loops, type")
        .Method("SetDelay", [](Tween& t, float s) { return Self(t.SetDelay(s)); })
        .Params("s")
        .Method("SetId", [](Tween& t, const std::string& id) { return Self(t.SetId(id)); })
        .Params("id")
        .Method("SetId", [](Tween& t, double id) { return Self(t.SetId(id)); })
        .Params("id")
        .Method("SetTarget", [](Tween& t, engine::Object* o) { return Self(t.SetTarget(o)); })
        .Params("o")
        .Method("SetAutoKill", [](Tween& t) { return Self(t.SetAutoKill(true)); })
        .Method("SetAutoKill", [](Tween& t, bool on) { return Self(t.SetAutoKill(on)); })
        .Params("on")
        .Method("SetUpdate", [](Tween& t, tw::UpdateType u) { return Self(t.SetUpdate(u)); })
        .Params("u")
        .Method("SetUpdate", [](Tween& t, bool independent) { return Self(t.SetUpdate(independent)); })
        .Params("independent")
        .Method("SetUpdate", [](Tween& t, tw::UpdateType u, bool independent) { return Self(t.SetUpdate(u, independent)); })
        .Params("u, independent")
        .Method("SetRelative", [](Tween& t) { return Self(t.SetRelative(true)); })
        .Method("SetRelative", [](Tween& t, bool on) { return Self(t.SetRelative(on)); })
        .Params("on")
        .Method("SetTimeScale", [](Tween& t, float s) { return Self(t.SetTimeScale(s)); })
        .Params("s")
        .Method("SetAs", [](Tween& t, const tw::TweenParams& p) { return Self(t.SetAs(p)); })
        .Params("p")
        .Method("OnPlay", [](Tween& t, LuaFunction f) { return Self(t.OnPlay(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("OnStart", [](Tween& t, LuaFunction f) { return Self(t.OnStart(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("OnUpdate", [](Tween& t, LuaFunction f) { return Self(t.OnUpdate(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("OnStepComplete", [](Tween& t, LuaFunction f) { return Self(t.OnStepComplete(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("OnComplete", [](Tween& t, LuaFunction f) { return Self(t.OnComplete(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("OnPause", [](Tween& t, LuaFunction f) { return Self(t.OnPause(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("OnRewind", [](Tween& t, LuaFunction f) { return Self(t.OnRewind(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("OnKill", [](Tween& t, LuaFunction f) { return Self(t.OnKill(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("Play", [](Tween& t) { t.Play(); return Self(t); })
        .Method("Pause", [](Tween& t) { t.Pause(); return Self(t); })
        .Method<&Tween::TogglePause>("TogglePause")
        .Method("Restart", [](Tween& t) { t.Restart(); })
        .Method<&Tween::Restart>("Restart")
        .Params("includeDelay")
        .Method("Rewind", [](Tween& t) { t.Rewind(); })
        .Method<&Tween::Rewind>("Rewind")
        .Params("includeDelay")
        .Method("Goto", [](Tween& t, float s) { t.Goto(s); })
        .Params("s")
        .Method<&Tween::Goto>("Goto")
        .Params("s, andPlay")
        .Method("Kill", [](Tween& t) { t.Kill(); })
        .Method<&Tween::Kill>("Kill")
        .Params("complete")
        .Method<&Tween::Complete>("Complete")
        .Method<&Tween::IsActive>("IsActive")
        .Method<&Tween::IsPlaying>("IsPlaying")
        .Method<&Tween::IsComplete>("IsComplete")
        .Method<&Tween::IsInitialized>("IsInitialized")
        .Method("Duration", [](const Tween& t) { return t.Duration(); })
        .Method<&Tween::Duration>("Duration")
        .Params("includeLoops")
        .Method("Elapsed", [](const Tween& t) { return t.Elapsed(); })
        .Method<&Tween::Elapsed>("Elapsed")
        .Params("includeLoops")
        .Method("ElapsedPercentage", [](const Tween& t) { return t.ElapsedPercentage(); })
        .Method<&Tween::ElapsedPercentage>("ElapsedPercentage")
        .Params("includeLoops")
        .Method<&Tween::ElapsedDelay>("ElapsedDelay")
        .Method<&Tween::CompletedLoops>("CompletedLoops")
        .Method<&Tween::Loops>("Loops")
        .Method<&Tween::Delay>("Delay");

    // From is bound in two forms so that the bare call uses the engine's default for relative. It
    // returns a Tweener by type, but the script still gets the userdata of the derived class, so
    // `t:From():SetSnapping(true)` works on a TweenerCore.
    Class<tw::Tweener>("Tweener")
        .Base<Tween>()
        .Property("propertyKey", &tw::Tweener::propertyKey)
        .Method("From", [](tw::Tweener& t) { return Self(t.From()); })
        .Method("From", [](tw::Tweener& t, bool relative) { return Self(t.From(relative)); })
        .Params("relative");

    // Kept in a variable because the AddValueKind calls below go on adding overloads to this same
    // class.
    auto core = Class<tw::TweenerCore>("TweenerCore");
    // The width of a TweenerCore is known only at run time, so startValue and endValue read as
    // lists of numbers with one entry per component, not as a vector or color.
    core.Base<tw::Tweener>()
        .Property("components", &tw::TweenerCore::components)
        .Property("startValue", [](const tw::TweenerCore& t) { return Components(t, t.startValue()); })
        .Property("endValue", [](const tw::TweenerCore& t) { return Components(t, t.endValue()); })
        .Method("SetAxisConstraint", [](tw::TweenerCore& t, tw::AxisConstraint a) { return Self(t.SetAxisConstraint(a)); })
        .Params("a")
        .Method("SetSnapping", [](tw::TweenerCore& t, bool on) { return Self(t.SetSnapping(on)); })
        .Params("on");
    // The last argument must equal the number of slots the converter fills. The argument's type
    // picks the overload and Checked then compares widths, so a Vector3 given to a tween made with
    // a number end throws.
    AddValueKind<double>(core, &FromNumber, 1);
    AddValueKind<Vector2>(core, &FromV2, 2);
    AddValueKind<Vector3>(core, &FromV3, 3);
    AddValueKind<Color>(core, &FromColor, 4);

    // Derives from Tweener and not from TweenerCore, so the ChangeEndValue family isn't available
    // on a path; only PointAt is added.
    Class<tw::PathTweener>("PathTweener")
        .Base<tw::Tweener>()
        .Method<&tw::PathTweener::PointAt>("PointAt")
        .Params("progress");

    using tw::Sequence;
    // Tweens given to a sequence arrive as shared pointers on the userdata's own owner, so the
    // sequence can keep them after the script drops its references. Each method returns the
    // sequence, not the tween put in, so calls chain on the sequence. The count is cast to double
    // to reach Lua as an ordinary number.
    Class<Sequence>("Sequence")
        .Base<Tween>()
        .Property("itemCount", [](const Sequence& s) { return static_cast<double>(s.itemCount()); })
        .Method("Append", [](Sequence& s, std::shared_ptr<Tween> t) { return Self(s.Append(t)); })
        .Params("t")
        .Method("Prepend", [](Sequence& s, std::shared_ptr<Tween> t) { return Self(s.Prepend(t)); })
        .Params("t")
        .Method("Join", [](Sequence& s, std::shared_ptr<Tween> t) { return Self(s.Join(t)); })
        .Params("t")
        .Method("Insert", [](Sequence& s, float at, std::shared_ptr<Tween> t) { return Self(s.Insert(at, t)); })
        .Params("at, t")
        .Method("AppendInterval", [](Sequence& s, float sec) { return Self(s.AppendInterval(sec)); })
        .Params("sec")
        .Method("PrependInterval", [](Sequence& s, float sec) { return Self(s.PrependInterval(sec)); })
        .Params("sec")
        .Method("AppendCallback", [](Sequence& s, LuaFunction f) { return Self(s.AppendCallback(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("PrependCallback", [](Sequence& s, LuaFunction f) { return Self(s.PrependCallback(ScriptCallback(std::move(f)))); })
        .Params("f")
        .Method("InsertCallback", [](Sequence& s, float at, LuaFunction f) {
            // The callback goes through ScriptCallback like those of the tweens, so a sequence
            // that outlives the script environment skips it.
            return Self(s.InsertCallback(at, ScriptCallback(std::move(f))));
        })
        .Params("at, f");

    // Chained like a tween's setters; SetAs copies them onto a tween.
    using tw::TweenParams;
    // A plain settings object, not a tween, so Self and PushTween don't apply. The raw methods
    // work on the Lua stack instead: slot 1 is the object itself, and arguments start at slot 2.
    Class<TweenParams>("TweenParams")
        .Constructor<>()
        .RawMethod("SetEase", [](lua_State* L) {
            auto& p = *Stack<TweenParams>::pointer(L, 1);
            p.ease = Stack<tw::Ease>::get(L, 2);
            // Overshoot and period are written only when given, so nil skips one: `SetEase(e, nil,
            // 0.3)` sets the ease and the period and leaves the overshoot as it was.
            if (!lua_isnoneornil(L, 3)) p.overshoot = static_cast<float>(detail::ToNumber(L, 3));
            if (!lua_isnoneornil(L, 4)) p.period = static_cast<float>(detail::ToNumber(L, 4));
            // Returns the userdata the method was called on. Chained calls therefore all change
            // one object, and two variables holding it see the same settings.
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("SetLoops", [](lua_State* L) {
            auto& p = *Stack<TweenParams>::pointer(L, 1);
            p.loops = Stack<int>::get(L, 2);
            // Without a second argument the loop type keeps its earlier setting; only the count
            // changes.
            if (!lua_isnoneornil(L, 3)) p.loopType = Stack<tw::LoopType>::get(L, 3);
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("SetDelay", [](lua_State* L) {
            Stack<TweenParams>::pointer(L, 1)->delay = static_cast<float>(detail::ToNumber(L, 2));
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("SetId", [](lua_State* L) {
            auto& p = *Stack<TweenParams>::pointer(L, 1);
            // Tests the actual type because lua_isnumber would also accept a string that looks
            // like a number. This way "7" stays a string id and 7 a number id, as with the two
            // SetId overloads of a tween.
            if (lua_type(L, 2) == LUA_TNUMBER) {
                p.id = lua_tonumber(L, 2);
            } else {
                p.id = Stack<std::string>::get(L, 2);
            }
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("SetAutoKill", [](lua_State* L) {
            // A missing or nil argument means true, matching the bare SetAutoKill() of a tween;
            // only an explicit false turns it off. The test for nil comes first, so Stack<bool> is
            // asked only when there is a value.
            Stack<TweenParams>::pointer(L, 1)->autoKill = lua_isnoneornil(L, 2) || Stack<bool>::get(L, 2);
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("SetRelative", [](lua_State* L) {
            // Follows the same rule as SetAutoKill: `SetRelative()` switches it on and
            // `SetRelative(false)` off.
            Stack<TweenParams>::pointer(L, 1)->relative = lua_isnoneornil(L, 2) || Stack<bool>::get(L, 2);
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("SetUpdate", [](lua_State* L) {
            auto& p = *Stack<TweenParams>::pointer(L, 1);
            // The type of the first argument decides the form, as in the SetUpdate overloads of a
            // tween. `SetUpdate(true)` sets only the independence from time scale and keeps the
            // update type; `SetUpdate(type)` does the reverse, and a second argument sets both.
            if (lua_type(L, 2) == LUA_TBOOLEAN) {
                p.independent = Stack<bool>::get(L, 2);
            } else {
                p.updateType = Stack<tw::UpdateType>::get(L, 2);
                if (!lua_isnoneornil(L, 3)) p.independent = Stack<bool>::get(L, 3);
            }
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("OnStart", [](lua_State* L) {
            // Each hook field holds one function, so a second call replaces the first. Wrapping it
            // with ScriptCallback gives it the same lifetime rule as a callback set directly on a
            // tween. OnPause and OnRewind have no counterpart here and are set on the tween
            // itself.
            Stack<TweenParams>::pointer(L, 1)->onStart = ScriptCallback(Stack<LuaFunction>::get(L, 2));
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("OnPlay", [](lua_State* L) {
            Stack<TweenParams>::pointer(L, 1)->onPlay = ScriptCallback(Stack<LuaFunction>::get(L, 2));
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("OnUpdate", [](lua_State* L) {
            Stack<TweenParams>::pointer(L, 1)->onUpdate = ScriptCallback(Stack<LuaFunction>::get(L, 2));
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("OnStepComplete", [](lua_State* L) {
            Stack<TweenParams>::pointer(L, 1)->onStepComplete = ScriptCallback(Stack<LuaFunction>::get(L, 2));
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("OnComplete", [](lua_State* L) {
            Stack<TweenParams>::pointer(L, 1)->onComplete = ScriptCallback(Stack<LuaFunction>::get(L, 2));
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("OnKill", [](lua_State* L) {
            Stack<TweenParams>::pointer(L, 1)->onKill = ScriptCallback(Stack<LuaFunction>::get(L, 2));
            lua_pushvalue(L, 1);
            return 1;
        })
        .RawMethod("Clear", [](lua_State* L) {
            // Returns the cleared object itself, so one TweenParams can be emptied and refilled in
            // a single chain.
            Stack<TweenParams>::pointer(L, 1)->Clear();
            lua_pushvalue(L, 1);
            return 1;
        });

    // Another empty type to carry static functions. Calls that select tweens come in three forms:
    // a string id or a number id, passed with target 0, and an object, passed as its TargetId with
    // an empty id.
    struct RunnerStatics {};
    Class<RunnerStatics>("TweenRunner")
        .Static("To", [](LuaFunction g, LuaFunction s, double end, float duration) {
            // The type of the end value chooses the overload and so fixes the component count. The
            // getter must return that same kind and the setter receives it: plain numbers here, a
            // Vector2, Vector3 or Color in the ones that follow.
            return ScriptTo<1, double>(std::move(g), std::move(s), end, duration, &FromNumber, &ToNumberValue);
        })
        .Params("g, s, end, duration")
        .Static("To", [](LuaFunction g, LuaFunction s, const Vector2& end, float duration) {
            return ScriptTo<2, Vector2>(std::move(g), std::move(s), end, duration, &FromV2, &ToV2);
        })
        .Params("g, s, end, duration")
        .Static("To", [](LuaFunction g, LuaFunction s, const Vector3& end, float duration) {
            return ScriptTo<3, Vector3>(std::move(g), std::move(s), end, duration, &FromV3, &ToV3);
        })
        .Params("g, s, end, duration")
        .Static("To", [](LuaFunction g, LuaFunction s, const Color& end, float duration) {
            // Drives all four slots, so alpha is tweened along with red, green and blue.
            return ScriptTo<4, Color>(std::move(g), std::move(s), end, duration, &FromColor, &ToColorValue);
        })
        .Params("g, s, end, duration")
        .Static("Sequence", [] { return Runner().MakeSequence(); })
        .Static("DelayedCall", [](float delay, LuaFunction f) { return Runner().DelayedCall(delay, ScriptCallback(std::move(f))); })
        .Params("delay, f")
        .Static("DelayedCall", [](float delay, LuaFunction f, bool ignoreTimeScale) {
            return Runner().DelayedCall(delay, ScriptCallback(std::move(f)), ignoreTimeScale);
        })
        .Params("delay, f, ignoreTimeScale")
        .Static("Kill", [](const std::string& id) { return Runner().Kill(0, id); })
        .Params("id")
        .Static("Kill", [](double id) { return Runner().Kill(0, id); })
        .Params("id")
        .Static("Kill", [](engine::Object* o) { return Runner().Kill(TargetId(o), {}); })
        .Params("o")
        .Static("Kill", [](const std::string& id, bool complete) { return Runner().Kill(0, id, complete); })
        .Params("id, complete")
        .Static("Kill", [](double id, bool complete) { return Runner().Kill(0, id, complete); })
        .Params("id, complete")
        .Static("Kill", [](engine::Object* o, bool complete) { return Runner().Kill(TargetId(o), {}, complete); })
        .Params("o, complete")
        .Static("Complete", [](const std::string& id) { return Runner().Complete(0, id); })
        .Params("id")
        .Static("Complete", [](double id) { return Runner().Complete(0, id); })
        .Params("id")
        .Static("Complete", [](engine::Object* o) { return Runner().Complete(TargetId(o), {}); })
        .Params("o")
        .Static("Pause", [](const std::string& id) { return Runner().Pause(0, id); })
        .Params("id")
        .Static("Pause", [](double id) { return Runner().Pause(0, id); })
        .Params("id")
        .Static("Pause", [](engine::Object* o) { return Runner().Pause(TargetId(o), {}); })
        .Params("o")
        .Static("Play", [](const std::string& id) { return Runner().Play(0, id); })
        .Params("id")
        .Static("Play", [](double id) { return Runner().Play(0, id); })
        .Params("id")
        .Static("Play", [](engine::Object* o) { return Runner().Play(TargetId(o), {}); })
        .Params("o")
        .Static("Restart", [](const std::string& id) { return Runner().Restart(0, id); })
        .Params("id")
        .Static("Restart", [](double id) { return Runner().Restart(0, id); })
        .Params("id")
        .Static("Restart", [](engine::Object* o) { return Runner().Restart(TargetId(o), {}); })
        .Params("o")
        .Static("Rewind", [](const std::string& id) { return Runner().Rewind(0, id); })
        .Params("id")
        .Static("Rewind", [](double id) { return Runner().Rewind(0, id); })
        .Params("id")
        .Static("Rewind", [](engine::Object* o) { return Runner().Rewind(TargetId(o), {}); })
        .Params("o")
        .Static("IsTweening", [](const std::string& id) { return Runner().IsTweening(0, id); })
        .Params("id")
        .Static("IsTweening", [](double id) { return Runner().IsTweening(0, id); })
        .Params("id")
        .Static("IsTweening", [](engine::Object* o) { return Runner().IsTweening(TargetId(o), {}); })
        .Params("o")
        .Static("TweensById", [](const std::string& id) { return Runner().TweensOf(0, id); })
        .Params("id")
        .Static("TweensById", [](double id) { return Runner().TweensOf(0, id); })
        .Params("id")
        .Static("TweensByTarget", [](engine::Object* o) { return Runner().TweensOf(TargetId(o), {}); })
        .Params("o")
        .Static("KillAll", [] { return Runner().KillAll(); })
        .Static("KillAll", [](bool complete) { return Runner().KillAll(complete); })
        .Params("complete")
        .Static("CompleteAll", [] { return Runner().CompleteAll(); })
        .Static("PauseAll", [] { return Runner().PauseAll(); })
        .Static("PlayAll", [] { return Runner().PlayAll(); })
        .Static("Clear", [] { Runner().Clear(); })
        .Static("TotalActiveTweens", [] { return Runner().TotalActiveTweens(); })
        .Static("TotalPlayingTweens", [] { return Runner().TotalPlayingTweens(); })
        .Static("ManualUpdate", [](double dt, double unscaledDt) { Runner().ManualUpdate(dt, unscaledDt); })
        .Params("dt, unscaledDt")
        .StaticProperty("defaultEaseType", [] { return Runner().defaultEaseType; },
                        [](tw::Ease e) {
                            // Unset and Custom name no standard curve, so they can't serve as a
                            // default. The two comparisons also reject numbers outside the enum's
                            // standard range. The throw comes before the assignment, so the
                            // previous default stays in force.
                            if (e == tw::Ease::Unset || e == tw::Ease::Custom || static_cast<int>(e) < 0 ||
                                e > tw::kLastStandardEase) {
                                throw std::invalid_argument("defaultEaseType takes a standard ease");
                            }
                            Runner().defaultEaseType = e;
                        })
        .StaticProperty("defaultEaseOvershootOrAmplitude", [] { return Runner().defaultEaseOvershootOrAmplitude; },
                        [](float v) { Runner().defaultEaseOvershootOrAmplitude = v; })
        .StaticProperty("defaultEasePeriod", [] { return Runner().defaultEasePeriod; },
                        [](float v) { Runner().defaultEasePeriod = v; })
        .StaticProperty("defaultLoopType", [] { return Runner().defaultLoopType; },
                        [](tw::LoopType v) {
                            // Accepts the numbers 0 to 2 and throws on others before anything is
                            // stored. The bound is written out as a number, so it has to grow if
                            // the enum gains a value; the same goes for the similar checks below.
                            if (static_cast<int>(v) < 0 || static_cast<int>(v) > 2) throw std::invalid_argument("unknown loop type");
                            Runner().defaultLoopType = v;
                        })
        .StaticProperty("defaultAutoPlay", [] { return Runner().defaultAutoPlay; },
                        [](tw::AutoPlay v) {
                            // Four settings are accepted here, 0 to 3, so the limit is one higher
                            // than for the loop type.
                            if (static_cast<int>(v) < 0 || static_cast<int>(v) > 3) throw std::invalid_argument("unknown auto-play");
                            Runner().defaultAutoPlay = v;
                        })
        .StaticProperty("defaultAutoKill", [] { return Runner().defaultAutoKill; },
                        [](bool v) { Runner().defaultAutoKill = v; })
        .StaticProperty("defaultUpdateType", [] { return Runner().defaultUpdateType; },
                        [](tw::UpdateType v) {
                            if (static_cast<int>(v) < 0 || static_cast<int>(v) > 3) throw std::invalid_argument("unknown update type");
                            Runner().defaultUpdateType = v;
                        })
        .StaticProperty("defaultTimeScaleIndependent", [] { return Runner().defaultTimeScaleIndependent; },
                        [](bool v) { Runner().defaultTimeScaleIndependent = v; })
        .StaticProperty("timeScale", [] { return Runner().timeScale; },
                        [](float v) {
                            // Written as a negated >= so that NaN is caught too: any comparison
                            // with NaN is false, which makes the negation true. isfinite then
                            // stops positive infinity. Zero passes.
                            if (!(v >= 0) || !std::isfinite(v)) throw std::invalid_argument("timeScale must be 0 or more");
                            Runner().timeScale = v;
                        })
        .StaticProperty("logBehaviour", [] { return Runner().logBehaviour; },
                        [](tw::LogBehaviour v) {
                            // Checked before the store, so an unknown value leaves the runner's
                            // current log behaviour unchanged.
                            if (static_cast<int>(v) < 0 || static_cast<int>(v) > 2) throw std::invalid_argument("unknown log behaviour");
                            Runner().logBehaviour = v;
                        });

    // Shortcuts on engine objects: the target is the object passed.
    using engine::Graphic;
    using engine::RectNode;
    using engine::Transform;
    // Carries the shortcut functions, which take the object to animate as their first argument.
    // The Kill, Complete, Pause, Play, Restart and Rewind entries do the same as the object forms
    // on CS.TweenRunner: they act through the object's TargetId.
    struct ExtensionStatics {};
    auto ext = Class<ExtensionStatics>("TweenExtensions");
    // Optional arguments are bound as separate overloads; the shorter form omits the argument so
    // that the default declared with the C++ function applies. A Scale given a single number is
    // spread over all axes: 2 becomes the vector (2, 2, 2).
    ext.Static("Move", [](Transform& t, const Vector3& to, float d) { return tw::Move(t, to, d); })
        .Params("t, to, d")
        .Static("Move", [](Transform& t, const Vector3& to, float d, bool snap) { return tw::Move(t, to, d, snap); })
        .Params("t, to, d, snap")
        .Static("LocalMove", [](Transform& t, const Vector3& to, float d) { return tw::LocalMove(t, to, d); })
        .Params("t, to, d")
        .Static("LocalMove", [](Transform& t, const Vector3& to, float d, bool snap) { return tw::LocalMove(t, to, d, snap); })
        .Params("t, to, d, snap")
        .Static("Scale", [](Transform& t, const Vector3& to, float d) { return tw::Scale(t, to, d); })
        .Params("t, to, d")
        .Static("Scale", [](Transform& t, float to, float d) { return tw::Scale(t, Vector3{to, to, to}, d); })
        .Params("t, to, d")
        .Static("LocalRotate", [](Transform& t, const Vector3& to, float d) { return tw::LocalRotate(t, to, d); })
        .Params("t, to, d")
        .Static("LocalRotate", [](Transform& t, const Vector3& to, float d, tw::RotateMode m) {
            return tw::LocalRotate(t, to, d, m);
        })
        .Params("t, to, d, m")
        .Static("AnchorPos", [](RectNode& r, const Vector2& to, float d) { return tw::AnchorPos(r, to, d); })
        .Params("r, to, d")
        .Static("AnchorPos", [](RectNode& r, const Vector2& to, float d, bool snap) { return tw::AnchorPos(r, to, d, snap); })
        .Params("r, to, d, snap")
        .Static("SizeDelta", [](RectNode& r, const Vector2& to, float d) { return tw::SizeDelta(r, to, d); })
        .Params("r, to, d")
        .Static("SizeDelta", [](RectNode& r, const Vector2& to, float d, bool snap) { return tw::SizeDelta(r, to, d, snap); })
        .Params("r, to, d, snap")
        .Static("Fade", [](Graphic& g, float alpha, float d) { return tw::Fade(g, alpha, d); })
        .Params("g, alpha, d")
        .Static("Color", [](Graphic& g, const Color& to, float d) { return tw::ColorTo(g, to, d); })
        .Params("g, to, d")
        .Static("Text", [](engine::Text& t, const std::string& to, float d) { return tw::TextTo(t, to, d); })
        .Params("t, to, d")
        .Static("Text", [](engine::Text& t, const std::string& to, float d, tw::ScrambleMode m) {
            return tw::TextTo(t, to, d, m);
        })
        .Params("t, to, d, m")
        .Static("Text", [](engine::Text& t, const std::string& to, float d, tw::ScrambleMode m, const std::string& chars) {
            // The only form that passes a character set; the shorter ones leave it to the default
            // of TextTo. The mode has to be given as well, since the arguments are positional.
            return tw::TextTo(t, to, d, m, chars);
        })
        .Params("t, to, d, m, chars")
        .Static("Path", [](Transform& t, const std::vector<Vector3>& pts, float d) { return tw::Path(t, pts, d); })
        .Params("t, pts, d")
        .Static("Path", [](Transform& t, const std::vector<Vector3>& pts, float d, tw::PathType type) {
            return tw::Path(t, pts, d, type);
        })
        .Params("t, pts, d, type")
        .Static("Path", [](Transform& t, const std::vector<Vector3>& pts, float d, tw::PathType type, tw::PathMode mode) {
            return tw::Path(t, pts, d, type, mode);
        })
        .Params("t, pts, d, type, mode")
        .Static("LocalPath", [](Transform& t, const std::vector<Vector3>& pts, float d, tw::PathType type, tw::PathMode mode) {
            // Uses the same Path function with its last flag set to true, which is all that
            // separates it from Path. It is bound only in the full form, so a script must pass
            // both type and mode.
            return tw::Path(t, pts, d, type, mode, true);
        })
        .Params("t, pts, d, type, mode")
        .Static("Kill", [](engine::Object* o) { return Runner().Kill(TargetId(o), {}); })
        .Params("o")
        .Static("Kill", [](engine::Object* o, bool complete) { return Runner().Kill(TargetId(o), {}, complete); })
        .Params("o, complete")
        .Static("Complete", [](engine::Object* o) { return Runner().Complete(TargetId(o), {}); })
        .Params("o")
        .Static("Pause", [](engine::Object* o) { return Runner().Pause(TargetId(o), {}); })
        .Params("o")
        .Static("Play", [](engine::Object* o) { return Runner().Play(TargetId(o), {}); })
        .Params("o")
        .Static("Restart", [](engine::Object* o) { return Runner().Restart(TargetId(o), {}); })
        .Params("o")
        .Static("Rewind", [](engine::Object* o) { return Runner().Rewind(TargetId(o), {}); })
        .Params("o");
    // Indexed first by axis, then 0 for the Move name and 1 for the LocalMove name. The row order
    // must stay X, Y, Z, because the row number is also the axis number given to the engine.
    const char* axes[3][2] = {{"MoveX", "LocalMoveX"}, {"MoveY", "LocalMoveY"}, {"MoveZ", "LocalMoveZ"}};
    const char* scales[3] = {"ScaleX", "ScaleY", "ScaleZ"};
    // Each pass adds five overloads under three names: axis 0 makes MoveX and LocalMoveX, each
    // with and without snap, and ScaleX, which has no snap form.
    for (int axis = 0; axis < 3; ++axis) {
        // The axis is captured by value. The lambdas run long after the loop has ended, when a
        // reference to its counter would dangle.
        ext.Static(axes[axis][0], [axis](Transform& t, float to, float d) { return tw::MoveAxis(t, axis, to, d); })
            .Params("t, to, d")
            .Static(axes[axis][0], [axis](Transform& t, float to, float d, bool snap) { return tw::MoveAxis(t, axis, to, d, snap); })
            .Params("t, to, d, snap")
            .Static(axes[axis][1], [axis](Transform& t, float to, float d) { return tw::LocalMoveAxis(t, axis, to, d); })
            .Params("t, to, d")
            .Static(axes[axis][1], [axis](Transform& t, float to, float d, bool snap) {
                return tw::LocalMoveAxis(t, axis, to, d, snap);
            })
            .Params("t, to, d, snap")
            .Static(scales[axis], [axis](Transform& t, float to, float d) { return tw::ScaleAxis(t, axis, to, d); })
            .Params("t, to, d");
    }
}

}  // namespace ardel::lua
