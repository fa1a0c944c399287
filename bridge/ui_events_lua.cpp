// Script bindings of input and pointer events. Key codes are accepted as
// numbers (CS.KeyCode.Space) or names ("Space"); an unknown one is an error.
// Event records are copies when read from the event system; scripts make
// their own with CS.PointerEventData() to hand to EventSystem.Execute.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "bridge/system_lua.h"
#include "bridge/ui_events_lua.h"
#include "engine/input/input.h"
#include "engine/input/key_code.h"
#include "engine/scene/engine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace ardel::lua {

using namespace engine;

namespace {

// Looked up at each call instead of being kept in a variable, so the bindings, which are
// registered once, follow whichever engine is current when a script calls them. The same holds for
// TheEvents().
Input& TheInput() { return Input::Of(Engine::Current()); }
EventSystem& TheEvents() { return EventSystem::Of(Engine::Current()); }

// Turns a script's number into a KeyCode or throws, so the Input methods are never called with a
// code that KeyCodeFromNumber does not know. The string overload does the same for names; the
// argument type chooses between them.
KeyCode Code(long number) {
    auto code = KeyCodeFromNumber(number);
    if (!code) throw std::invalid_argument("unknown key code " + std::to_string(number));
    return *code;
}
// The name is quoted in the message so that an empty string or a stray space can be seen.
KeyCode Code(const std::string& name) {
    auto code = KeyCodeFromName(name);
    if (!code) throw std::invalid_argument("unknown key code '" + name + "'");
    return *code;
}

// Guards the cast for FeedTouch: 0 to 4 pass, while -1 or 5 throws before the touch is fed.
TouchPhase Phase(int phase) {
    if (phase < 0 || phase > 4) throw std::invalid_argument("touch phase is 0 (Began) to 4 (Canceled)");
    return static_cast<TouchPhase>(phase);
}

// Brings two calls with different results down to one bool: ExecuteHierarchy returns a pointer,
// null when no handler was found, and Execute already tells whether the target took the event. H
// must be the interface that declares fn.
template <class H>
bool DeliverAs(SceneObject* target, PointerEventData& d, void (H::*fn)(PointerEventData&), bool climb) {
    return climb ? EventSystem::ExecuteHierarchy<H>(target, d, fn) != nullptr : EventSystem::Execute<H>(target, d, fn);
}

// One event kind, by its name ("PointerClick"), to one object alone or to
// the first handler up its parents.
bool Deliver(SceneObject* target, const std::string& kind, PointerEventData& d, bool climb) {
    // Each kind has its own handler interface and member function, both fixed at compile time, so
    // the string has to be matched by one branch per kind. The comparison is exact: "pointerClick"
    // matches none and ends in the throw. d is passed on by reference, so what a handler writes,
    // such as marking it used, is in the caller's record afterwards.
    if (kind == "PointerEnter") return DeliverAs<PointerEnterHandler>(target, d, &PointerEnterHandler::OnPointerEnter, climb);
    if (kind == "PointerExit") return DeliverAs<PointerExitHandler>(target, d, &PointerExitHandler::OnPointerExit, climb);
    if (kind == "PointerDown") return DeliverAs<PointerDownHandler>(target, d, &PointerDownHandler::OnPointerDown, climb);
    if (kind == "PointerUp") return DeliverAs<PointerUpHandler>(target, d, &PointerUpHandler::OnPointerUp, climb);
    if (kind == "PointerClick") return DeliverAs<PointerClickHandler>(target, d, &PointerClickHandler::OnPointerClick, climb);
    if (kind == "InitializePotentialDrag") {
        return DeliverAs<InitializePotentialDragHandler>(target, d,
                                                         &InitializePotentialDragHandler::OnInitializePotentialDrag, climb);
    }
    if (kind == "BeginDrag") return DeliverAs<BeginDragHandler>(target, d, &BeginDragHandler::OnBeginDrag, climb);
    if (kind == "Drag") return DeliverAs<DragHandler>(target, d, &DragHandler::OnDrag, climb);
    if (kind == "EndDrag") return DeliverAs<EndDragHandler>(target, d, &EndDragHandler::OnEndDrag, climb);
    if (kind == "Drop") return DeliverAs<DropHandler>(target, d, &DropHandler::OnDrop, climb);
    if (kind == "Scroll") return DeliverAs<ScrollHandler>(target, d, &ScrollHandler::OnScroll, climb);
    // Separates a misspelled kind from an event nobody handled, which returns false. The list in
    // the message is written by hand, so a new branch above must be added to it too.
    throw std::invalid_argument("unknown pointer event '" + kind +
                                "' (PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, "
                                "InitializePotentialDrag, BeginDrag, Drag, EndDrag, Drop, Scroll)");
}

// Reduces raycast hits to their scene objects, keeping the order of the hits.
std::vector<SceneObject*> Objects(const std::vector<RaycastResult>& hits) {
    std::vector<SceneObject*> out;
    for (const auto& h : hits) {
        // Hits whose object is empty are skipped, so scripts get a list without gaps. It can be
        // shorter than the hits: three hits with an empty second one give two objects, and
        // positions no longer match those of the hits.
        if (h.object) out.push_back(h.object.get());
    }
    return out;
}

}  // namespace

// Registers the enumerations, the input functions, the event records and the event system. The
// lambdas only run when a script uses an entry, so the engine is not asked for its input or events
// during registration.
void RegisterUiEventBindings() {
    {
        // A named object instead of a chain, because the values are added in a loop over
        // AllKeyCodes(). The block ends its lifetime before the next registration begins.
        Enum<KeyCode> keys("KeyCode");
        keys.Value("None", KeyCode::None);
        for (const auto& [name, code] : AllKeyCodes()) keys.Value(std::string(name), code);
    }
    Enum<TouchPhase>("TouchPhase")
        .Value("Began", TouchPhase::Began)
        .Value("Moved", TouchPhase::Moved)
        .Value("Stationary", TouchPhase::Stationary)
        .Value("Ended", TouchPhase::Ended)
        .Value("Canceled", TouchPhase::Canceled);
    // phase is handed out as an int, in the same numbering that FeedTouch accepts, so a phase read
    // from one touch can be fed back unchanged. It has no setter, while the other entries are
    // bound to their members.
    Class<Touch>("Touch")
        .Field("fingerId", &Touch::fingerId)
        .Field("position", &Touch::position)
        .Field("deltaPosition", &Touch::deltaPosition)
        .Property("phase", [](const Touch& t) { return static_cast<int>(t.phase); });

    // The key functions come in pairs, one taking a number and one a name, and both go through
    // Code(), so an unknown key throws instead of reading as not pressed. Mouse buttons and touch
    // indexes are passed on as given, which leaves their ranges to Input. gyro and location come
    // from the device functions, not from the engine's Input.
    Class<Input>("Input")
        .StaticProperty("gyro", [] { return DeviceGyro(); })
        .StaticProperty("location", [] { return DeviceLocation(); })
        .Static("GetKey", [](long code) { return TheInput().GetKey(Code(code)); })
        .Params("code")
        .Static("GetKey", [](const std::string& name) { return TheInput().GetKey(Code(name)); })
        .Params("name")
        .Static("GetKeyDown", [](long code) { return TheInput().GetKeyDown(Code(code)); })
        .Params("code")
        .Static("GetKeyDown", [](const std::string& name) { return TheInput().GetKeyDown(Code(name)); })
        .Params("name")
        .Static("GetKeyUp", [](long code) { return TheInput().GetKeyUp(Code(code)); })
        .Params("code")
        .Static("GetKeyUp", [](const std::string& name) { return TheInput().GetKeyUp(Code(name)); })
        .Params("name")
        .Static("GetMouseButton", [](int b) { return TheInput().GetMouseButton(b); })
        .Params("b")
        .Static("GetMouseButtonDown", [](int b) { return TheInput().GetMouseButtonDown(b); })
        .Params("b")
        .Static("GetMouseButtonUp", [](int b) { return TheInput().GetMouseButtonUp(b); })
        .Params("b")
        .StaticProperty("mousePosition", [] {
            // Input keeps a two-dimensional position, but scripts receive a Vector3 with z set to
            // 0: a mouse at (120, 45) reads as (120, 45, 0). mouseScrollDelta is passed on without
            // this step.
            const Vector2 p = TheInput().mousePosition();
            return Vector3{p.x, p.y, 0};
        })
        .StaticProperty("mouseScrollDelta", [] { return TheInput().mouseScrollDelta(); })
        .StaticProperty("touchCount", [] { return TheInput().touchCount(); })
        .Static("GetTouch", [](int i) { return TheInput().GetTouch(i); })
        .Params("i")
        .StaticProperty("acceleration", [] { return TheInput().acceleration(); })
        // What a window or a test harness written in Lua feeds in; seen from the next frame on.
        .Static("FeedKey", [](long code, bool down) { TheInput().FeedKey(Code(code), down); })
        .Params("code, down")
        .Static("FeedKey", [](const std::string& name, bool down) { TheInput().FeedKey(Code(name), down); })
        .Params("name, down")
        .Static("FeedMouseButton", [](int b, bool down) { TheInput().FeedMouseButton(b, down); })
        .Params("b, down")
        .Static("FeedMousePosition", [](float x, float y) { TheInput().FeedMousePosition({x, y}); })
        .Params("x, y")
        .Static("FeedScroll", [](float x, float y) { TheInput().FeedScroll({x, y}); })
        .Params("x, y")
        .Static("FeedTouch", [](int id, int phase, float x, float y) { TheInput().FeedTouch(id, Phase(phase), {x, y}); })
        .Params("id, phase, x, y")
        .Static("FeedAcceleration", [](float x, float y, float z) { TheInput().FeedAcceleration({x, y, z}); })
        .Params("x, y, z")
        // Typed text (UTF-8) as a keyboard commits it, and an input method's text in progress.
        .Static("FeedText", [](const std::string& text) { TheInput().FeedText(text); })
        .Params("text")
        .Static("FeedComposition", [](const std::string& text) { TheInput().FeedComposition(text); })
        .Params("text")
        .StaticProperty("inputString", [] { return TheInput().inputString(); })
        .StaticProperty("compositionString", [] { return TheInput().compositionString(); })
        // The system's clipboard in a window, the input's own otherwise.
        .StaticProperty("clipboard", [] { return TheInput().GetClipboard(); },
                        [](const std::string& text) { TheInput().SetClipboard(text); });

    // object and graphic are read through getters and have no setters, so a script cannot point a
    // result at something else.
    Class<RaycastResult>("RaycastResult")
        .Property("object", [](const RaycastResult& r) { return r.object; })
        .Property("graphic", [](const RaycastResult& r) { return r.graphic; })
        .Field("depth", &RaycastResult::depth)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("screenPosition", &RaycastResult::screenPosition)
        .Property("isValid", &RaycastResult::isValid);

    // Registered before PointerEventData, which names it as its base, so used and Use are declared
    // here once for both. The constructor makes a shared_ptr, which lets a script keep its record
    // for as long as it holds it.
    Class<BaseEventData>("BaseEventData")
        .Constructor([] { return std::make_shared<BaseEventData>(); })
        .Field("used", &BaseEventData::used)
        .Method<&BaseEventData::Use>("Use");
    // A record made by a script starts with the C++ defaults, so the script fills in the fields
    // its handlers will read before passing it to Execute. Fields are written straight to the
    // record; only button goes through a check, and hovered can only be read.
    Class<PointerEventData>("PointerEventData")
        .Base<BaseEventData>()
        .Constructor([] { return std::make_shared<PointerEventData>(); })
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Property("button", [](const PointerEventData& d) { return static_cast<int>(d.button); },
                  [](PointerEventData& d, int b) {
                      // Tested before the cast, so 3 throws and the record keeps the button it
                      // had.
                      if (b < 0 || b > 2) throw std::invalid_argument("button is 0 (left), 1 (right) or 2 (middle)");
                      d.button = static_cast<PointerEventData::InputButton>(b);
                  })
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("dragging", &PointerEventData::dragging)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Field("pointerEnter", &PointerEventData::pointerEnter)
        .Field("pointerPress", &PointerEventData::pointerPress)
        .Field("rawPointerPress", &PointerEventData::rawPointerPress)
        .Field("pointerDrag", &PointerEventData::pointerDrag)
        .Field("pointerCurrentRaycast", &PointerEventData::pointerCurrentRaycast)
        .Field("pointerPressRaycast", &PointerEventData::pointerPressRaycast)
        .Property("hovered", [](const PointerEventData& d) {
            // The list is built anew at each read, so adding to or removing from it in a script
            // leaves the record's own hovered entries as they are.
            std::vector<SceneObject*> out;
            for (const auto& h : d.hovered) {
                // Empty entries are left out, so the list holds usable objects only and may be
                // shorter than d.hovered.
                if (h) out.push_back(h.get());
            }
            return out;
        });

    // The entries are static and reach the current engine's event system through TheEvents().
    // Assigning currentSelectedObject and calling SetSelectedObject end in the same call, so a
    // change to one belongs in the other too. RaycastAll returns the objects only, without depth
    // or screen position. IsPointerOverObject is bound with and without a pointer id, and the
    // number of arguments decides which one runs.
    Class<EventSystem>("EventSystem")
        .StaticProperty("currentSelectedObject", [] { return TheEvents().selectedObject(); },
                        [](SceneObject* o) { TheEvents().SetSelectedObject(o); })
        .Static("SetSelectedObject", [](SceneObject* o) { TheEvents().SetSelectedObject(o); })
        .Params("o")
        .Static("RaycastAll", [](float x, float y) { return Objects(TheEvents().RaycastAll({x, y})); })
        .Params("x, y")
        .Static("IsPointerOverObject", [] { return TheEvents().IsPointerOverObject(); })
        .Static("IsPointerOverObject", [](int pointerId) { return TheEvents().IsPointerOverObject(pointerId); })
        .Params("pointerId")
        // A copy of the pointer's record as it stands, or nil: -1 the mouse, 0.. fingers.
        .Static("GetPointerEventData", [](int pointerId) {
            // The pointer refers to the event system's own record and is null when there is none
            // for that id, so it must be tested before it is copied.
            const PointerEventData* d = TheEvents().pointerData(pointerId);
            // Since the script gets its own copy, the values stay as they were at the call: a
            // script that keeps the record over several frames must ask again to see the pointer
            // move, and writing to it does not steer the event system.
            return d ? std::make_shared<PointerEventData>(*d) : nullptr;
        })
        .Params("pointerId")
        // Execute(object, "PointerClick", data): that object alone; ExecuteHierarchy
        // climbs to the first handler. Both return whether a handler took it.
        .Static("Execute", [](SceneObject* o, const std::string& kind, PointerEventData& d) {
            // With climb false the parents are not tried: a click sent to a label inside a button
            // returns false if only the button handles clicks.
            return Deliver(o, kind, d, false);
        })
        .Params("o, kind, d")
        .Static("ExecuteHierarchy", [](SceneObject* o, const std::string& kind, PointerEventData& d) {
            // With climb true the same click goes up from the label to the button and returns
            // true. Only the fact that it was handled is returned, not which object handled it.
            return Deliver(o, kind, d, true);
        })
        .Params("o, kind, d")
        .Constant("dragThreshold", EventSystem::kDragThreshold);
}

}  // namespace ardel::lua
