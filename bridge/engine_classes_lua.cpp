// Script bindings of the engine classes scripts use: CS.SceneObject,
// CS.Component, CS.Time, CS.Text, CS.Animator, CS.Animation, CS.Application, ...
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "bridge/audio_lua.h"
#include "bridge/binding.h"
#include "engine/anim/animation_curve.h"
#include "bridge/engine_classes_lua.h"
#include "bridge/gui_lua.h"
#include "bridge/java_lua.h"
#include "bridge/physics_lua.h"
#include "bridge/pool_lua.h"
#include "bridge/text_lua.h"
#include "bridge/tween_lua.h"
#include "bridge/render_lua.h"
#include "bridge/ui_core_lua.h"
#include "bridge/values_lua.h"
#include "bridge/system_lua.h"
#include "bridge/ui_events_lua.h"
#include "bridge/ui_widgets_lua.h"
#include "bridge/ui_layout_lua.h"
#include "bridge/ui_visuals_lua.h"
#include "engine/anim/animation.h"
#include "engine/assets/image_codec.h"
#include "engine/base/application.h"
#include "engine/net/http_client.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/anim/movie_player.h"

namespace ardel::lua {

namespace {

using engine::Component;
using engine::Engine;
using engine::SceneObject;

// Lets the two-argument SceneObject constructor refuse a bad parent. A pointer can be non-null and
// still name an object already marked destroyed, so both cases are tested, null first because
// destroyed() needs an object to ask. The exception becomes a Lua error in the guard that runs
// around bound members, with `what` at the front of its message: "SceneObject: the scene object is
// absent or destroyed".
SceneObject* Live(SceneObject* o, const char* what) {
    if (!o || o->destroyed()) throw std::invalid_argument(std::string(what) + ": the scene object is absent or destroyed");
    return o;
}

}  // namespace

// Builds the script-side classes by chained calls, each adding one member, with Params naming the
// arguments of the member just before it. Object is bound ahead of SceneObject and Component, and
// Component ahead of Animator and Animation, so a class named in Base is already registered when
// its subclass is; keep that order when adding classes. The lambdas capture nothing and ask for
// Engine::Current() when called, so a binding is not tied to the engine that was current at
// registration.
void RegisterEngineBindings() {
    RegisterValueBindings();
    RegisterSystemBindings();
    // The instance id goes out as a double, the number type of Lua, which is exact for whole
    // numbers up to 2^53. Destroy and DestroyImmediate hand the pointer on as received, so what a
    // nil argument does is decided by the engine.
    Class<engine::Object>("Object")
        .Property("name", &engine::Object::name)
        .Method("GetInstanceID", [](const engine::Object& o) { return static_cast<double>(o.instance_id()); })
        .Static("Destroy", [](engine::Object* o) { Engine::Current().Destroy(o); })
        .Params("o")
        .Static("DestroyImmediate", [](engine::Object* o) { Engine::Current().DestroyImmediate(o); })
        .Params("o")
        .Static("isNull", &IsNullFunction);

    // The inherited name is read-only on Object; here it is bound again with a setter. activeSelf
    // and parent can be read as properties but are changed through SetActive and SetParent. Find
    // exists twice: called on an object it takes a path and starts from that object, while the
    // static one asks the current engine for a name.
    Class<SceneObject>("SceneObject")
        .Base<engine::Object>()
        .Constructor([](const std::string& name) { return Engine::Current().CreateObject(name); })
        .Params("name")
        .Constructor([](const std::string& name, SceneObject* parent) {
            // Live runs while the arguments are evaluated, before CreateObject is entered, so a
            // bad parent raises the error without leaving a half-made object in the scene.
            return Engine::Current().CreateObject(name, Live(parent, "SceneObject"));
        })
        .Params("name, parent!")
        .Property("name", &SceneObject::name, &SceneObject::SetName)
        .Property("activeSelf", &SceneObject::activeSelf)
        .Property("activeInHierarchy", &SceneObject::activeInHierarchy)
        .Property("parent", &SceneObject::parent)
        .Property("childCount", [](const SceneObject& o) { return static_cast<double>(o.childCount()); })
        .Property("path", &SceneObject::path)
        .Method<&SceneObject::SetActive>("SetActive")
        .Params("active")
        .Method<&SceneObject::SetParent>("SetParent")
        .Params("parent")
        // 0-based, as the engine counts children.
        .Method("GetChild", [](const SceneObject& o, int index) {
            // Without this test a negative index would wrap in the cast to std::size_t: -1 would
            // become the largest value of that type. It answers a null pointer instead; the cast
            // on the return expression is there because both returns of the lambda must have the
            // same type. Indexes past the last child are left to SceneObject::GetChild.
            if (index < 0) return static_cast<SceneObject*>(nullptr);
            return o.GetChild(static_cast<std::size_t>(index));
        })
        .Params("index")
        .Method("Find", [](const SceneObject& o, const std::string& path) { return o.Find(path); })
        .Params("path")
        .Method("AddComponent", [](SceneObject& o, const std::string& className) { return o.AddComponent(className); })
        .Params("className")
        .Method("GetComponent", [](const SceneObject& o, const std::string& className) { return o.GetComponent(className); })
        .Params("className")
        .Method<&SceneObject::components>("GetComponents")
        .Property("transform", [](const SceneObject& o) { return &o.transform(); })
        .Static("Find", [](const std::string& name) { return Engine::Current().Find(name); })
        .Params("name")
        .Static("DontDestroyOnLoad", [](SceneObject* o) { Engine::Current().DontDestroyOnLoad(o); })
        .Params("o");

    // Base of the Animator and Animation bindings below, which get these members through
    // Base<Component>. className is copied into a std::string, so the script's value does not
    // depend on the component's own storage. The transform is passed as a pointer to the engine's
    // object, not as a copy, so changes made through it reach the scene.
    Class<Component>("Component")
        .Base<engine::Object>()
        .Property("sceneObject", &Component::sceneObject)
        .Property("enabled", &Component::enabled, &Component::SetEnabled)
        .Property("isActiveAndEnabled", &Component::isActiveAndEnabled)
        .Property("className", [](const Component& c) { return std::string(c.className()); })
        .Property("transform", [](const Component& c) { return &c.transform(); })
        .Method("GetComponent", [](const Component& c, const std::string& className) {
            // The search is made on the owning scene object, so a script holding one component can
            // reach another on the same object, as if it had called GetComponent there.
            return c.sceneObject()->GetComponent(className);
        })
        .Params("className")
        .Method<&Component::StopAllTasks>("StopAllTasks")
        .Method("StopTask", [](Component& c, const std::string& name) { c.StopTask(name); })
        .Params("name");

    // These groups are registered once Object, SceneObject and Component exist, so a class in them
    // can name one of the three as its base. A new group that derives from them belongs after this
    // point too.
    RegisterUiCoreBindings();
    RegisterUiEventBindings();
    RegisterPhysicsBindings();
    RegisterUiWidgetBindings();
    RegisterUiLayoutBindings();
    RegisterTextBindings();
    RegisterRenderBindings();
    RegisterGuiBindings();
    RegisterJavaBindings();
    RegisterTweenBindings();
    RegisterPoolBindings();

    RegisterUiVisualBindings();
    RegisterAudioBindings();

    // Keyframes made by a script live in a shared_ptr. The two-argument form sets both tangents to
    // 0, so Keyframe(1, 5) is {time 1, value 5, in 0, out 0}, a key with a flat slope on both
    // sides; the four-argument form sets the tangents as given.
    Class<engine::Keyframe>("Keyframe")
        .Constructor([](float time, float value) { return std::make_shared<engine::Keyframe>(engine::Keyframe{time, value, 0, 0}); })
        .Params("time, value")
        .Constructor([](float time, float value, float in, float out) {
            // Aggregate initialisation goes by position, so the order time, value, in, out must
            // match the order of the fields in engine::Keyframe. Reordering the struct would swap
            // values here without a compile error.
            return std::make_shared<engine::Keyframe>(engine::Keyframe{time, value, in, out});
        })
        .Params("time, value, in, out")
        .Field("time", &engine::Keyframe::time)
        .Field("value", &engine::Keyframe::value)
        .Field("inTangent", &engine::Keyframe::inTangent)
        .Field("outTangent", &engine::Keyframe::outTangent);
    // Registered ahead of AnimationCurve, whose preWrapMode and postWrapMode properties take and
    // answer these values.
    Enum<engine::WrapMode>("WrapMode")
        .Value("Clamp", engine::WrapMode::Clamp)
        .Value("Loop", engine::WrapMode::Loop)
        .Value("PingPong", engine::WrapMode::PingPong);
    // A curve holds its keys by value: the constructor and the keys setter receive a vector of
    // Keyframe copies and move it in. Changing a Keyframe object afterwards therefore does not
    // alter the curve; assign keys again to apply the change. AddKey has two forms, (t, v) with
    // both tangents 0 and (k) with a whole Keyframe, so AddKey(2, 10) adds {2, 10, 0, 0}.
    Class<engine::AnimationCurve>("AnimationCurve")
        .Constructor([] { return std::make_shared<engine::AnimationCurve>(); })
        .Constructor([](std::vector<engine::Keyframe> keys) { return std::make_shared<engine::AnimationCurve>(std::move(keys)); })
        .Params("keys")
        .Static("Linear", &engine::AnimationCurve::Linear)
        .Params("t0, v0, t1, v1")
        .Static("EaseInOut", &engine::AnimationCurve::EaseInOut)
        .Params("t0, v0, t1, v1")
        .Static("Constant", &engine::AnimationCurve::Constant)
        .Params("t0, t1, v")
        .Method<&engine::AnimationCurve::Evaluate>("Evaluate")
        .Params("t")
        .Method("AddKey", [](engine::AnimationCurve& c, float t, float v) { return c.AddKey({t, v, 0, 0}); })
        .Params("t, v")
        .Method<&engine::AnimationCurve::AddKey>("AddKey")
        .Params("k")
        .Method<&engine::AnimationCurve::RemoveKey>("RemoveKey")
        .Params("index")
        .Property("keys", &engine::AnimationCurve::keys,
                  [](engine::AnimationCurve& c, std::vector<engine::Keyframe> keys) { c.SetKeys(std::move(keys)); })
        .Property("length", [](const engine::AnimationCurve& c) { return static_cast<int>(c.keys().size()); })
        .Property("preWrapMode", [](const engine::AnimationCurve& c) { return c.preWrapMode; },
                  [](engine::AnimationCurve& c, engine::WrapMode m) { c.preWrapMode = m; })
        .Property("postWrapMode", [](const engine::AnimationCurve& c) { return c.postWrapMode; },
                  [](engine::AnimationCurve& c, engine::WrapMode m) { c.postWrapMode = m; });

    // Scripts get this as a copy from GetCurrentAnimatorStateInfo, so it describes the moment of
    // the call. To follow normalizedTime as a state plays, ask the animator again.
    Class<engine::AnimatorStateInfo>("AnimatorStateInfo")
        .Field("name", &engine::AnimatorStateInfo::name)
        .Field("length", &engine::AnimatorStateInfo::length)
        .Field("normalizedTime", &engine::AnimatorStateInfo::normalizedTime)
        .Field("speed", &engine::AnimatorStateInfo::speed)
        .Field("loop", &engine::AnimatorStateInfo::loop)
        .Method("IsName", [](const engine::AnimatorStateInfo& i, const std::string& n) { return i.IsName(n); })
        .Params("n");

    // Play is bound through two lambdas because a member pointer carries no default arguments: the
    // short form leaves the layer to the engine's own default, the long form passes it on.
    Class<engine::Animator>("Animator")
        .Base<Component>()
        .Field("speed", &engine::Animator::speed)
        .Method("Play", [](engine::Animator& a, const std::string& s) { return a.Play(s); })
        .Params("s")
        .Method("Play", [](engine::Animator& a, const std::string& s, int layer) { return a.Play(s, layer); })
        .Params("s, layer")
        .Method("GetCurrentAnimatorStateInfo", [](const engine::Animator& a, int layer) {
            // The engine answers a pointer into its own data, or null when it has no state
            // information for the layer. The data is copied into an optional before returning, so
            // the script never holds a pointer that a later change of state could leave dangling,
            // and null becomes an empty optional.
            const auto* info = a.GetCurrentAnimatorStateInfo(layer);
            return info ? std::optional<engine::AnimatorStateInfo>(*info) : std::nullopt;
        })
        .Params("layer");

    // Bound on AnimationStateRef, not on the engine's state itself. Apart from name, which is
    // stored in the reference and stays readable after the animation is gone, each property goes
    // through Get(), which looks the state up anew and throws if it is missing. Setters write into
    // the engine's state: speed = 2 finds the state by name and sets its speed to 2, visible
    // through other references to the same state.
    Class<AnimationStateRef>("AnimationState")
        .Property("name", [](const AnimationStateRef& s) { return s.name; })
        .Property("length", [](const AnimationStateRef& s) { return s.Get().length; })
        .Property("time", [](const AnimationStateRef& s) { return s.Get().time; },
                  [](AnimationStateRef& s, float t) { s.Get().time = t; })
        .Property("speed", [](const AnimationStateRef& s) { return s.Get().speed; },
                  [](AnimationStateRef& s, float v) { s.Get().speed = v; })
        .Property("weight", [](const AnimationStateRef& s) { return s.Get().weight; },
                  [](AnimationStateRef& s, float v) { s.Get().weight = v; })
        .Property("enabled", [](const AnimationStateRef& s) { return s.Get().enabled; },
                  [](AnimationStateRef& s, bool v) { s.Get().enabled = v; })
        .Property("normalizedTime", [](const AnimationStateRef& s) { return s.Get().normalizedTime(); });

    // GetState answers a by-name reference, or an empty optional if the animation has no such
    // state at that moment. Play and Stop act on the animation directly and need no reference.
    Class<engine::Animation>("Animation")
        .Base<Component>()
        .Method("Play", [](engine::Animation& a, const std::string& name) { return a.Play(name); })
        .Params("name")
        .Method<&engine::Animation::Stop>("Stop")
        .Property("isPlaying", &engine::Animation::isPlaying)
        .Method<&engine::Animation::AddClip>("AddClip")
        .Params("name, length, loop")
        .Method("GetState", [](engine::Animation& a, const std::string& name) { return AnimationStateRef::Of(&a, name); })
        .Params("name");

    // Values are read from the current engine at each access, so a script that keeps deltaTime in
    // a local keeps an old number. The times are read-only; timeScale alone can be set, and goes
    // through SetTimeScale so that the engine handles the change itself. frameCount is converted
    // to double for Lua.
    Class<engine::Time>("Time")
        .StaticProperty("time", [] { return Engine::Current().time().time; })
        .StaticProperty("deltaTime", [] { return Engine::Current().time().deltaTime; })
        .StaticProperty("unscaledTime", [] { return Engine::Current().time().unscaledTime; })
        .StaticProperty("unscaledDeltaTime", [] { return Engine::Current().time().unscaledDeltaTime; })
        .StaticProperty("fixedDeltaTime", [] { return Engine::Current().time().fixedDeltaTime; })
        .StaticProperty("frameCount", [] { return static_cast<double>(Engine::Current().time().frameCount); })
        .StaticProperty("timeScale", [] { return Engine::Current().time().timeScale; },
                        [](double s) { Engine::Current().SetTimeScale(s); });

    // Information lines off: what a shipped app does to save their cost.
    Class<engine::Log>("Log").StaticProperty("infoEnabled", [] { return engine::Log::InfoEnabled(); },
                                             [](bool on) { engine::Log::SetInfoEnabled(on); });

    // isMobilePlatform compares the code that platform answers, true for 11 and 8; a change to the
    // codes in CurrentPlatformCode must be repeated here. isEditor is always false. The limit
    // setters check their number before touching any setting, so a refused value leaves the old
    // limit in force. Quit without an argument requests exit code 0.
    Class<engine::Application>("Application")
        .StaticProperty("platform", [] { return CurrentPlatformCode(); })
        .StaticProperty("isMobilePlatform", [] { return CurrentPlatformCode() == 11 || CurrentPlatformCode() == 8; })
        .StaticProperty("isEditor", [] { return false; })
        .StaticProperty("persistentDataPath", [] { return engine::Application::persistentDataPath().string(); })
        .StaticProperty("contentPath", [] { return engine::Application::contentPath().string(); })
        // The decode limits (process-wide): images of more pixels and OGG
        // Vorbis clips longer than this are refused with the reason.
        .StaticProperty("maxImagePixels", [] { return static_cast<double>(engine::codec::GetDecodeLimits().maxPixels); },
                        [](double pixels) {
                            // Written as a negated range so that NaN, which fails both
                            // comparisons, is refused too. The upper bound is 2^53, up to which a
                            // double holds every whole number exactly; it also keeps the cast to
                            // int64 in range. 0.5 and infinity fail the range, 1.5 passes it but
                            // differs from its floor of 1, and 4096 is accepted.
                            if (!(pixels >= 1 && pixels <= 9007199254740992.0) || pixels != std::floor(pixels)) {
                                throw std::invalid_argument("maxImagePixels must be a whole number of 1 or more");
                            }
                            // The limits are set as one struct, so the current ones are read first
                            // and one field is changed. Starting from a fresh struct would reset
                            // maxAudioSeconds.
                            auto limits = engine::codec::GetDecodeLimits();
                            limits.maxPixels = static_cast<std::int64_t>(pixels);
                            engine::codec::SetDecodeLimits(limits);
                        })
        .StaticProperty("maxAudioSeconds", [] { return engine::codec::GetDecodeLimits().maxAudioSeconds; },
                        [](double seconds) {
                            // Fractions are allowed here, so 0.5 is accepted. NaN and 0 fail the
                            // first test; positive infinity passes it and is caught by isfinite,
                            // so this setter cannot switch the limit off.
                            if (!(seconds > 0) || !std::isfinite(seconds)) {
                                throw std::invalid_argument("maxAudioSeconds must be a number of seconds more than 0");
                            }
                            // As with the pixel limit, the whole struct is read and written back,
                            // which preserves maxPixels.
                            auto limits = engine::codec::GetDecodeLimits();
                            limits.maxAudioSeconds = seconds;
                            engine::codec::SetDecodeLimits(limits);
                        })
        // The largest HTTP response body a request accepts (bytes); a larger
        // one ends the request as a failed one ("408").
        .StaticProperty("maxResponseBytes",
                        [] { return static_cast<double>(engine::HttpClient::Instance().settings().maxResponseBytes); },
                        [](double bytes) {
                            // The same check as for maxImagePixels: NaN, fractions, values below 1
                            // and values above 2^53 are refused. Within these bounds the getter
                            // gives back exactly the number that was set.
                            if (!(bytes >= 1 && bytes <= 9007199254740992.0) || bytes != std::floor(bytes)) {
                                throw std::invalid_argument("maxResponseBytes must be a whole number of 1 or more");
                            }
                            // Configure takes the complete settings, so the present ones are
                            // copied and a single field is replaced; the client's other settings
                            // carry over unchanged.
                            auto s = engine::HttpClient::Instance().settings();
                            s.maxResponseBytes = static_cast<std::uint64_t>(bytes);
                            engine::HttpClient::Instance().Configure(s);
                        })
        // Ends `ardel run` after the current frame.
        .Static("Quit", [] { Engine::Current().RequestQuit(0); })
        .Static("Quit", [](int code) { Engine::Current().RequestQuit(code); })
        .Params("code");
}

// The one place that makes a reference for scripts. The tests stop at the first failure, so
// GetState runs only on a live animation. A state found here may still vanish later, since the
// result keeps a handle and a name and not the state's address; that is why Get() tests again.
std::optional<AnimationStateRef> AnimationStateRef::Of(engine::Animation* ani, const std::string& name) {
    if (!ani || ani->destroyed() || !ani->GetState(name)) return std::nullopt;
    return AnimationStateRef{engine::Handle<engine::Animation>(ani), name};
}

// Resolves the handle, then the name, so a destroyed animation and a missing state end in the same
// exception, which reaches the script as a Lua error. Use the returned reference at once and do
// not store it: it points into the animation's own data, and holding it would undo the reason for
// looking the state up on each access.
engine::AnimationState& AnimationStateRef::Get() const {
    auto* ani = animation.get();
    engine::AnimationState* s = ani ? ani->GetState(name) : nullptr;
    if (!s) throw std::logic_error("the animation state '" + name + "' is gone");
    return *s;
}

}  // namespace ardel::lua
