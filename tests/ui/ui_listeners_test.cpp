// The listeners as scripts use them: handlers set from Lua, events from
// scripted pointer input through the engine's event system, the click sound
// through a test double of the click-sound hook, drag callbacks with the
// object's rect, trigger contacts, the guide's pass-through, and the
// extension operations called as methods of scene objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bridge/lua_env.h"
#include "core/click_sound.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "ui/listeners/scene_node_ext.h"
#include "ui/listeners/ui_event_listener.h"

namespace ardel {
namespace {

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Lua and C++ meet here through shared state: handlers append to the Lua list calls, the sound
// hook fills sounds and the log listener fills logs. A test feeds input, ticks the engine and
// compares what has piled up since the last Take() or clear().
class ListenersTest : public ::testing::Test {
public:
    ListenersTest() {
        canvas = engine.CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        env.Globals().Set("canvas", canvas);
        // The hook captures this, so the destructor has to take it off again. The volume is cut to
        // a whole number, so "boom" at volume 3 is recorded as "boom@3".
        core::SetClickSoundPlayer([this](const std::string& name, float volume) {
            sounds.push_back(name + "@" + std::to_string(static_cast<int>(volume)));
        });
        logId = Log::AddListener([this](const LogEntry& e) { logs.push_back(e.condition); });
        // These two fields are static and outlive a test, so they get known values here and again
        // in the destructor.
        Kiv::UIEventListener::clickSound.clear();
        Kiv::UIEventListener::soundVolume = 1;
        // take() joins the notes with spaces and empties the list, so an expectation covers just
        // what happened since the previous take().
        Exec(R"(
            calls = {}
            function note(s) calls[#calls + 1] = s end
            function take() local c = table.concat(calls, " "); calls = {}; return c end
        )");
    }
    // The hook and the log listener must go while sounds and logs still exist. Those vectors are
    // destroyed before env and engine, so a line logged during the engine's teardown would
    // otherwise be written into a dead vector.
    ~ListenersTest() override {
        Log::RemoveListener(logId);
        core::SetClickSoundPlayer(nullptr);
        Kiv::UIEventListener::clickSound.clear();
        Kiv::UIEventListener::soundVolume = 1;
    }
    // A graphic at (x, y, w, h) in screen pixels (bottom-left origin).
    SceneObject* Box(const std::string& name, SceneObject* parent, float x, float y, float w, float h) {
        // The object also becomes a Lua global under its name, so a later Box of the same name
        // replaces the one scripts see. {x, y} counts from the parent's corner, which makes it
        // screen pixels under the canvas but an offset under another box.
        SceneObject* o = engine.CreateObject(name, parent);
        o->AddComponent<Graphic>();
        o->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
        env.Globals().Set(name, o);
        return o;
    }
    // Handlers hear of fed input during the tick. The position stays in force afterwards, so
    // Press() can act on it without feeding one of its own.
    void MoveTo(float x, float y) {
        Input::Of(engine).FeedMousePosition({x, y});
        engine.Tick();
    }
    void Press(bool down) {
        Input::Of(engine).FeedMouseButton(0, down);
        engine.Tick();
    }
    // Hover, press and release take a frame apiece, three in all, so a handler's notes come in the
    // order enter, down, up, click.
    void ClickAt(float x, float y) {
        MoveTo(x, y);
        Press(true);
        Press(false);
    }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    void Exec(const std::string& code) { env.Run(code, "test"); }
    std::string Take() { return Run("return take()"); }

    // Declared before env, so the Lua state is destroyed first, while the engine its scripts refer
    // to is still there.
    Engine engine{std::make_unique<FixedClock>(0.02)};
    lua::LuaEnv env;
    SceneObject* canvas = nullptr;
    std::vector<std::string> sounds;
    std::vector<std::string> logs;
    std::uint64_t logId = 0;
};

// Which click handler runs and which sound plays before it, for real clicks.
TEST_F(ListenersTest, ClickRunsOneHandlerByPriorityAfterItsSound) {
    // A row's setup runs right after l = Get(item) and may assign l again, as the rows that pass
    // an index or a name do.
    struct Case {
        const char* name;
        const char* setup;  // Lua with `l` the listener
        const char* calls;
        std::vector<std::string> sounds;
    };
    // In the "boom" row the note "sound?" comes before "click", so the sound is asked for before
    // the handler runs. In the last row "asked" never appears: without a click handler,
    // onClickSound is not even called.
    const Case cases[] = {
        {"onClick wins over onStringClick",
         "l.onClick = function(go) note('click:' .. go.name) end "
         "l.onStringClick = function(go, s) note('string') end",
         "click:item", {}},
        {"onIntClick gets m_index from Get(go, 3)",
         "l = CS.Kiv.UIEventListener.Get(item, 3); l.onIntClick = function(go, i) note('int:' .. i) end", "int:3", {}},
        {"onStringClick gets m_name from Get(go, name)",
         "l = CS.Kiv.UIEventListener.Get(item, 'nm'); l.onStringClick = function(go, s) note('string:' .. s) end",
         "string:nm", {}},
        {"onClickSound names the sound",
         "CS.Kiv.UIEventListener.clickSound = 'tap'; CS.Kiv.UIEventListener.soundVolume = 3 "
         "l.onClickSound = function() note('sound?'); return 'boom' end; l.onClick = function() note('click') end",
         "sound? click", {"boom@3"}},
        {"an empty name from onClickSound falls back to clickSound",
         "CS.Kiv.UIEventListener.clickSound = 'tap'; l.onClickSound = function() return '' end "
         "l.onClick = function() note('click') end",
         "click", {"tap@1"}},
        {"nil from onClickSound falls back to clickSound",
         "CS.Kiv.UIEventListener.clickSound = 'tap'; l.onClickSound = function() end "
         "l.onClick = function() note('click') end",
         "click", {"tap@1"}},
        {"both empty play nothing", "l.onClickSound = function() return '' end; l.onClick = function() note('click') end",
         "click", {}},
        {"no click handler: no sound, no call",
         "CS.Kiv.UIEventListener.clickSound = 'tap'; l.onDown = function() note('down') end "
         "l.onClickSound = function() note('asked') return 'boom' end",
         "down", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for every row, because a listener keeps its handlers and one row's
        // onClick would outrank the next row's onIntClick.
        SceneObject* item = Box("item", canvas, 100, 100, 50, 50);
        Exec(std::string("l = CS.Kiv.UIEventListener.Get(item) ") + c.setup);
        sounds.clear();
        ClickAt(120, 120);
        EXPECT_EQ(Take(), c.calls);
        EXPECT_EQ(sounds, c.sounds);
        // Destroyed at once rather than at the end of a frame, so the next row's item is alone at
        // (120, 120).
        engine.DestroyImmediate(item);
        // The static sound fields are not tied to the item, so without this a row that sets 'tap'
        // would make the later "both empty" row play it.
        Exec("CS.Kiv.UIEventListener.clickSound = ''; CS.Kiv.UIEventListener.soundVolume = 1");
    }
}

TEST_F(ListenersTest, GetKeepsTheHandlersOfTheListenerAlreadyThere) {
    Box("item", canvas, 100, 100, 50, 50);
    // The handler is set before the second Get passes 3. That call returns the same listener with
    // onIntClick intact and just stores the index, which the click below then reports.
    EXPECT_EQ(Run(R"(
        local l = CS.Kiv.UIEventListener.Get(item)
        l.onIntClick = function(go, i) note('int:' .. i) end
        local again = CS.Kiv.UIEventListener.Get(item, 3)
        return tostring(again == l) .. " " .. tostring(again.onIntClick ~= nil) .. " " .. tostring(l.onClick))"),
              "true true nil");
    ClickAt(120, 120);
    EXPECT_EQ(Take(), "int:3");
    // onClick joins onIntClick on the one listener and wins by priority; the integer handler stays
    // in place behind it.
    Exec("CS.Kiv.UIEventListener.Get(item).onClick = function() note('click') end");
    ClickAt(120, 120);
    EXPECT_EQ(Take(), "click");
    // nil clears a handler, and the fields take nothing but functions.
    Exec("CS.Kiv.UIEventListener.Get(item).onClick = nil");
    // With onClick gone the click falls back to onIntClick, and the index is still 3: the calls to
    // Get(item) without a number left it alone.
    ClickAt(120, 120);
    EXPECT_EQ(Take(), "int:3");
    // pcall returns false and the message, and select(2, ...) keeps the message, so the assignment
    // has to raise an error for this to match.
    EXPECT_THAT(Run("return select(2, pcall(function() CS.Kiv.UIEventListener.Get(item).onDown = 5 end))"),
                HasSubstr("onDown takes a function or nil"));
}

TEST_F(ListenersTest, PointerSelectionAndDragEventsReachTheirHandlers) {
    Box("item", canvas, 100, 100, 50, 50);
    // The first six handlers get just the object, while the three drag handlers also get the event
    // record, whose position goes into the note.
    Exec(R"(
        local l = CS.Kiv.UIEventListener.Get(item)
        for _, k in ipairs({ "onDown", "onUp", "onEnter", "onExit", "onSelect", "onUpdateSelect" }) do
            l[k] = function(go) note(k .. ":" .. go.name) end
        end
        for _, k in ipairs({ "onBeginDrag", "onDrag", "onEndDrag" }) do
            l[k] = function(go, e) note(string.format("%s:%s@%d,%d", k, go.name, e.position.x, e.position.y)) end
        end
    )");
    MoveTo(120, 120);
    EXPECT_EQ(Take(), "onEnter:item");
    Press(true);
    EXPECT_EQ(Take(), "onDown:item");
    // The 20 px move starts the drag and delivers its first step in the same frame, so both notes
    // carry x = 140 and not the press point at 120.
    MoveTo(140, 120);  // past the drag threshold
    EXPECT_EQ(Take(), "onBeginDrag:item@140,120 onDrag:item@140,120");
    // At x = 300 the pointer is outside the item, which spans 100 to 150. The exit is reported,
    // yet the drag events keep going to the object where the drag began.
    MoveTo(300, 120);  // dragged off the object
    EXPECT_EQ(Take(), "onExit:item onDrag:item@300,120");
    Press(false);
    EXPECT_EQ(Take(), "onUp:item onEndDrag:item@300,120");
    // No tick is needed here: selecting calls onSelect at once. onUpdateSelect follows in the next
    // frame. The press earlier gave no onSelect note, so pressing this item does not select it.
    Exec("CS.EventSystem.SetSelectedObject(item)");
    EXPECT_EQ(Take(), "onSelect:item");
    engine.Tick();
    EXPECT_EQ(Take(), "onUpdateSelect:item");
}

TEST_F(ListenersTest, ScriptsCallTheOperationsWithARecordAndSeeHandlerErrors) {
    Box("item", canvas, 100, 100, 50, 50);
    // The operations are called directly with a record built in the script, so no input or frame
    // is involved. An error in the handler passes through OnPointerClick to the caller, where
    // pcall turns it into false and a message.
    EXPECT_EQ(Run(R"(
        local l = CS.Kiv.UIEventListener.Get(item)
        l.onDrag = function(go, e) note("drag " .. e.position.x) end
        local e = CS.PointerEventData()
        e.position = CS.Vector2(7, 8)
        l:OnDrag(e)
        l.onClick = function() error("handler failed") end
        local ok, err = pcall(function() l:OnPointerClick(e) end)
        return take() .. " " .. tostring(ok) .. " " .. tostring(err:find("handler failed") ~= nil))"),
              "drag 7 false true");
    // From the event system the error is logged and the frame goes on.
    ClickAt(120, 120);
    EXPECT_THAT(logs, testing::Contains(HasSubstr("handler failed")));
}

TEST_F(ListenersTest, UIDrapCallsBackWithTheRectCachedAtCreationAndLogsEachPhase) {
    SceneObject* item = Box("item", canvas, 100, 100, 50, 40);
    // cb makes one closure per phase that writes the tag, the pointer position and the size of the
    // rect it is handed, so "begin@130,110:50x40" shows which rect was passed.
    Exec(R"(
        drap = item:AddComponent("Kiv.UIDrap")
        local function cb(tag) return function(e, r) note(string.format("%s@%d,%d:%dx%d", tag, e.position.x, e.position.y, r.width, r.height)) end end
        drap:BeginDragCall(cb("begin"))
        drap:DragCall(cb("drag"))
        drap:EndDragCall(cb("end"))
    )");
    // Registering logs too: the first setter logs the function it was given, which Lua prints as
    // "function: ...", and the other two log their own names.
    EXPECT_THAT(logs, testing::Contains(testing::StartsWith("function: ")));
    EXPECT_THAT(logs, testing::IsSupersetOf({"DragCall", "EndDragCall"}));
    item->transform().asRectNode()->SetSizeDelta({80, 80});  // the cached rect stays
    // Drops the lines from registration, since the exact list below may hold nothing but the drag
    // phases.
    logs.clear();
    MoveTo(110, 110);
    Press(true);
    MoveTo(130, 110);
    MoveTo(150, 115);
    Press(false);
    // The first move past the threshold yields both begin and drag at x = 130, and the second move
    // just a drag. The size stays 50x40 although the object is now 80x80.
    EXPECT_EQ(Take(), "begin@130,110:50x40 drag@130,110:50x40 drag@150,115:50x40 end@150,115:50x40");
    EXPECT_THAT(logs, ElementsAre("start drag", "start drag call!!!!!!", "do drag", "do drag", "end drag"));
    // nil clears: the phases are still logged, nothing is called.
    Exec("drap:BeginDragCall(nil); drap:DragCall(nil); drap:EndDragCall(nil)");
    EXPECT_EQ(Run("return tostring(drap.m_beginDragCall) .. tostring(drap.m_dragCall)"), "nilnil");
    logs.clear();
    MoveTo(110, 110);
    Press(true);
    MoveTo(130, 110);
    Press(false);
    EXPECT_EQ(Take(), "");
    // The line "start drag call!!!!!!" is gone, so it is logged only when a begin callback is set.
    // One move after the press gives a single "do drag".
    EXPECT_THAT(logs, ElementsAre("start drag", "do drag", "end drag"));
}

TEST_F(ListenersTest, TriggerContactsReachTheCollisionListener) {
    // Neither object is given a position, so the two 2 x 2 boxes overlap from the start. The
    // handlers sit on a alone, which is why the notes name b.
    Exec(R"(
        a = CS.SceneObject("a"); b = CS.SceneObject("b")
        for _, o in ipairs({ a, b }) do
            local c = o:AddComponent("BoxCollider2D"); c.isTrigger = true; c.size = CS.Vector2(2, 2)
        end
        local l = CS.Kiv.UICollisionListener.Get(a)
        assert(CS.Kiv.UICollisionListener.Get(a) == l)
        l.onTriggerEnter2D = function(other) note("enter:" .. other.sceneObject.name) end
        l.onTriggerStay2D = function(other) note("stay:" .. other.sceneObject.name) end
        l.onTriggerExit2D = function(other) note("exit:" .. other.sceneObject.name) end
    )");
    engine.Tick();
    engine.Tick();
    // Only the start is fixed, so further stay notes may follow within these two frames.
    EXPECT_THAT(Take(), testing::StartsWith("enter:b stay:b"));
    // The boxes reach 1 unit either side of their centres, so 10 units apart they no longer touch.
    // The empty result a frame later shows that stay has stopped as well.
    Exec("b.transform.position = CS.Vector3(10, 0, 0)");
    engine.Tick();
    EXPECT_THAT(Take(), HasSubstr("exit:b"));
    engine.Tick();
    EXPECT_EQ(Take(), "");
}

// An overlay with GuidePostEvent over a button: a click reaches the button
// as well as the overlay, once each, also with a second pass-on overlay in
// between (which would otherwise hand the event around for ever).
TEST_F(ListenersTest, GuidePostEventPassesPointerEventsToTheObjectsBelow) {
    // All three cover (150, 130). The expected order, overlay first and button last, is the
    // reverse of their creation: later siblings lie on top.
    Box("button", canvas, 100, 100, 100, 60);
    Box("middle", canvas, 0, 0, 400, 400);
    Box("overlay", canvas, 0, 0, 400, 400);
    Exec(R"(
        for _, name in ipairs({ "button", "middle", "overlay" }) do
            local l = CS.Kiv.UIEventListener.Get(_G[name])
            l.onClick = function(go) note("click:" .. go.name) end
            l.onDown = function(go) note("down:" .. go.name) end
            l.onUp = function(go) note("up:" .. go.name) end
        end
        overlay:AddComponent("GuidePostEvent")
    )");
    ClickAt(150, 130);
    EXPECT_EQ(Take(), "down:overlay down:middle down:button up:overlay up:middle up:button click:overlay "
                      "click:middle click:button");
    EXPECT_THAT(logs, testing::IsSupersetOf({"OnPointerDown", "OnPointerUp", "OnPointerClick", "OnPointerEnter"}));

    // Now both covering objects pass events on. The expected text is the same as before, so no
    // object hears an event twice.
    Exec("middle:AddComponent('GuidePostEvent')");
    ClickAt(150, 131);
    EXPECT_EQ(Take(), "down:overlay down:middle down:button up:overlay up:middle up:button click:overlay "
                      "click:middle click:button");
    // Outside the button only what lies there gets it.
    ClickAt(300, 300);
    // (300, 300) is beyond the button, which spans 100 to 200 by 100 to 160, but inside both 400 x
    // 400 boxes.
    EXPECT_EQ(Take(), "down:overlay down:middle up:overlay up:middle click:overlay click:middle");
}

TEST_F(ListenersTest, ExtensionOperationsAsMethodsOfSceneObjects) {
    // root > a > x(1), b > x(2) > c ; root also has a child named "root"
    EXPECT_EQ(Run(R"(
        local root = CS.SceneObject("root", canvas); root:AddComponent("RectNode")
        local function child(name, parent) local o = CS.SceneObject(name, parent); o:AddComponent("RectNode"); return o end
        local a = child("a", root); local x1 = child("x", a)
        local b = child("b", root); local x2 = child("x", b); local c = child("c", x2)
        local same = child("root", root)
        c:AddComponent("Image")
        local out = {}
        local function put(v) out[#out + 1] = tostring(v) end
        put(root:FindGO("root") == root)          -- its own name beats the child's
        put(root:FindGO("") == root)
        put(root:FindGO("b/x/c") == c)
        put(root:FindGO("b/nope"))
        put(root:FindGOInChild("x") == x1)        -- the earlier child's
        put(root:FindGOInChild("c") == c)
        put(root:FindGOInChild("none"))
        put(root:FindComp("b/x/c", CS.Image) == c:GetComponent("Image"))
        put(root:FindComp("a", CS.Image))
        put(root:FindCompInChild("c", CS.Image) == c:GetComponent("Image"))
        put(root:FindComp("nope", "some.Script"))
        put(CS.Kiv.SceneNodeExt.FindGO(root, "a/x") == x1)
        local l = root:GetUIListener("b/x", 4)
        put(l.sceneObject == x2)
        put(CS.Kiv.UIExtent.GetUIListener(root, "b/x") == l)
        put(root:GetUIListener("b/x", "named") == l)
        put(select(2, pcall(function() return root:GetUIListener("b/zz") end)):find("no object at 'b/zz' under 'root'", 1, true) ~= nil)
        put(select(2, pcall(function() return root:FindComp("a", 5) end)):find("script name or a class", 1, true) ~= nil)
        return table.concat(out, " "))"),
              "true true true nil true true nil true nil true nil true true true true true true");
    SceneObject* x2 = canvas->Find("root/b/x");
    auto* l = x2->GetComponent<Kiv::UIEventListener>();
    ASSERT_NE(l, nullptr);
    // One call passed 4 and a later one "named" to the same listener. Both values survive, so a
    // call stores the argument it is given and leaves the other field as it was.
    EXPECT_EQ(l->m_index, 4);
    EXPECT_EQ(l->m_name, "named");
}

TEST_F(ListenersTest, DestroyAllChildDetachesAtOnceAndDestroysAtTheEndOfTheFrame) {
    SceneObject* parent = Box("parent", canvas, 100, 100, 200, 200);
    // Handles rather than plain pointers, since the children are destroyed during the test and a
    // handle can then be tested for it.
    std::vector<Handle<SceneObject>> kids;
    for (int i = 0; i < 3; ++i) kids.emplace_back(Box("kid" + std::to_string(i), parent, 10.0f * i, 5, 10, 10));
    // The kid sits 20 px right of its parent's corner. Losing the parent would shift it unless its
    // local placement is recomputed on detaching.
    const Vector3 before = kids[2]->transform().position();
    // The count is read in the same script call, before any frame has passed, so the detaching has
    // to be immediate.
    EXPECT_EQ(Run("parent:DestroyAllChild(); return tostring(parent.childCount)"), "0");
    for (const auto& k : kids) {
        ASSERT_TRUE(k);
        EXPECT_EQ(k->parent(), nullptr);
    }
    EXPECT_EQ(kids[2]->transform().position(), before);  // world placement kept
    // The destruction waits for this tick, so the handles checked above still hold and those
    // checked below do not.
    engine.Tick();
    for (const auto& k : kids) EXPECT_FALSE(k);
    // Absent or destroyed parents are nothing to do.
    EXPECT_EQ(Run("CS.Kiv.SceneNodeExt.DestroyAllChild(nil); return 'ok'"), "ok");
}

}  // namespace
}  // namespace ardel
