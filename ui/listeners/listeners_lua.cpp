// Script bindings of the pointer, drag and trigger listeners and of the
// extension operations, which scripts also call as methods of scene objects:
//   local l = CS.Kiv.UIEventListener.Get(go)      -- or go:GetUIListener("Item")
//   l.onClick = function(go) ... end
//   l.onDrag = function(go, eventData) ... end
//   CS.Kiv.UIEventListener.clickSound = "click"
//   local drag = go:AddComponent("Kiv.UIDrap")
//   drag:DragCall(function(eventData, rect) ... end)
//   go:FindGO("a/b"); go:FindGOInChild("name"); go:DestroyAllChild()
//   go:FindComp("a/b", "ui.ItemView")             -- a script instance by name
//   go:FindComp("a/b", CS.Kiv.UIEventListener)    -- a component by class
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <utility>

#include <lua.hpp>

#include "bridge/binding.h"
#include "bridge/lua_ref.h"
#include "engine/physics/collider2d.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_event.h"
#include "ui/listeners/guide_post_event.h"
#include "ui/listeners/handler_lua.h"
#include "ui/listeners/scene_node_ext.h"
#include "ui/listeners/ui_collision_listener.h"
#include "ui/listeners/ui_drap.h"
#include "ui/listeners/ui_event_listener.h"

namespace ardel {

namespace {

using engine::BaseEventData;
using engine::Component;
using engine::PointerEventData;
using engine::SceneObject;
using Kiv::SceneNodeExt;
using Kiv::UICollisionListener;
using Kiv::UIDrap;
using Kiv::UIEventListener;
using Kiv::UIExtent;
using ui::lua_glue::FromScript;
using ui::lua_glue::HandlerProperty;
using ui::lua_glue::ToScript;

// Binds a callback field as a script property. C and M are deduced from the member pointer, so the
// field's own signature decides how the script function is called. The name also appears in the
// error for a value that is neither function nor nil.
template <class C, class Cls, class M>
void Handler(Cls& cls, const char* name, M C::*member) {
    auto [get, set] = HandlerProperty(member, name);
    cls.Property(name, get, set);
}

// What tostring gives for the value (the text form a drag callback is logged with).
std::string TextForm(const lua::LuaRef& value) {
    if (value.type() == LUA_TNIL) return "nil";
    // There is no type check here: any value other than nil is written in this form, but for one
    // that is not a function FromScript throws before the text is used.
    char buf[64];
    std::snprintf(buf, sizeof buf, "function: %p", value.pointer());
    return buf;
}

// The component class whose CS table is the value at idx, or nullptr.
const engine::ComponentClass* ClassOfTable(lua_State* L, int idx) {
    // Tries each registered class name as a path under CS and compares the table found there with
    // the argument. This works only while a component is bound under the same name it is
    // registered with, as Kiv.UIDrap is in both places.
    auto& registry = engine::ComponentRegistry::Instance();
    for (const std::string& name : registry.Names()) {
        lua_getglobal(L, "CS");
        std::size_t start = 0;
        // For Kiv.UIDrap the first round replaces CS with CS.Kiv and the second replaces that with
        // CS.Kiv.UIDrap, then leaves as no dot is left. If a part is absent, the loop ends on a
        // non-table value. Either way one value stays on the stack for the comparison and the pop.
        while (lua_istable(L, -1)) {
            const std::size_t dot = name.find('.', start);
            const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            lua_getfield(L, -1, part.c_str());
            lua_remove(L, -2);
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        // idx must be an absolute position, since the value looked up now lies on top of the
        // stack; the raw comparison keeps an __eq metamethod out of it.
        const bool same = lua_rawequal(L, -1, idx) != 0;
        lua_pop(L, 1);
        if (same) return registry.Find(name);
    }
    return nullptr;
}

// (go, path-or-name, scriptName | class): the object found by `find`, then a
// script instance by its script's name (SceneNodeLuaCompExt.GetComponentLua)
// or the component of a class given by its CS table; nil when none.
template <SceneObject* (*Find)(SceneObject*, std::string_view)>
int FindCompRaw(lua_State* L) {
    SceneObject* go = lua::Stack<SceneObject*>::get(L, 1);
    const std::string where = lua::Stack<std::string>::get(L, 2);
    SceneObject* node = Find(go, where);
    // An exact type test: lua_isstring would also accept a number, which here goes on to the table
    // check and is refused.
    if (lua_type(L, 3) == LUA_TSTRING) {
        if (!node) {
            lua_pushnil(L);
            return 1;
        }
        lua_getglobal(L, "CS");
        lua_getfield(L, -1, "SceneNodeLuaCompExt");
        lua_getfield(L, -1, "GetComponentLua");
        if (!lua_isfunction(L, -1)) throw std::logic_error("CS.SceneNodeLuaCompExt.GetComponentLua is not bound");
        // The call takes the object and the script name and leaves one result. The two tables
        // fetched on the way stay below it, and returning 1 hands only the top value to the
        // script.
        lua::Push(L, node);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 1);
        return 1;
    }
    if (!lua_istable(L, 3)) throw std::invalid_argument("the third argument is a script name or a class (CS.Name)");
    // The class is checked before the object is, so a wrong third argument throws even when the
    // search found nothing.
    const engine::ComponentClass* cls = ClassOfTable(L, 3);
    if (!cls) throw std::invalid_argument("the third argument is not a component class");
    return lua::Push(L, node ? node->GetComponent(*cls) : nullptr);
}

}  // namespace

// Binds the component classes first, then the extension operations twice: as static functions and
// as methods of scene objects. Both forms come from the same lists, so an operation added to
// listenerOps or nodeOps appears in both.
void RegisterUiListenerBindings() {
    {
        lua::Class<UIEventListener> cls("Kiv.UIEventListener");
        // Get is registered three times under one name: with the object alone, with a number and
        // with a text. clickSound and soundVolume are static members, so a value set by a script
        // is shared by all listeners.
        cls.template Base<Component>()
            .Static("Get", [](SceneObject* go) { return UIEventListener::Get(go); })
            .Params("go")
            .Static("Get", [](SceneObject* go, std::int32_t i) { return UIEventListener::Get(go, i); })
            .Params("go, i")
            .Static("Get", [](SceneObject* go, const std::string& name) { return UIEventListener::Get(go, name); })
            .Params("go, name")
            .Method<&UIEventListener::OnPointerClick>("OnPointerClick")
            .Params("eventData")
            .Method<&UIEventListener::OnPointerDown>("OnPointerDown")
            .Params("eventData")
            .Method<&UIEventListener::OnPointerUp>("OnPointerUp")
            .Params("eventData")
            .Method<&UIEventListener::OnPointerEnter>("OnPointerEnter")
            .Params("eventData")
            .Method<&UIEventListener::OnPointerExit>("OnPointerExit")
            .Params("eventData")
            .Method<&UIEventListener::OnSelect>("OnSelect")
            .Params("eventData")
            .Method<&UIEventListener::OnUpdateSelected>("OnUpdateSelected")
            .Params("eventData")
            .Method<&UIEventListener::OnBeginDrag>("OnBeginDrag")
            .Params("eventData")
            .Method<&UIEventListener::OnDrag>("OnDrag")
            .Params("eventData")
            .Method<&UIEventListener::OnEndDrag>("OnEndDrag")
            .Params("eventData")
            .StaticProperty("clickSound", [] { return UIEventListener::clickSound; },
                            [](const std::string& s) { UIEventListener::clickSound = s; })
            .StaticProperty("soundVolume", [] { return UIEventListener::soundVolume; },
                            [](std::int32_t v) { UIEventListener::soundVolume = v; });
        Handler(cls, "onClick", &UIEventListener::onClick);
        Handler(cls, "onIntClick", &UIEventListener::onIntClick);
        Handler(cls, "onStringClick", &UIEventListener::onStringClick);
        Handler(cls, "onDown", &UIEventListener::onDown);
        Handler(cls, "onEnter", &UIEventListener::onEnter);
        Handler(cls, "onExit", &UIEventListener::onExit);
        Handler(cls, "onUp", &UIEventListener::onUp);
        Handler(cls, "onSelect", &UIEventListener::onSelect);
        Handler(cls, "onUpdateSelect", &UIEventListener::onUpdateSelect);
        Handler(cls, "onBeginDrag", &UIEventListener::onBeginDrag);
        Handler(cls, "onDrag", &UIEventListener::onDrag);
        Handler(cls, "onEndDrag", &UIEventListener::onEndDrag);
        Handler(cls, "onClickSound", &UIEventListener::onClickSound);
    }
    {
        lua::Class<UIDrap> cls("Kiv.UIDrap");
        cls.template Base<Component>()
            .Field("dragRect", &UIDrap::dragRect)
            .Method<&UIDrap::OnBeginDrag>("OnBeginDrag")
            .Params("eventData")
            .Method<&UIDrap::OnDrag>("OnDrag")
            .Params("eventData")
            .Method<&UIDrap::OnEndDrag>("OnEndDrag")
            .Params("eventData")
            .Method("BeginDragCall",
                    [](UIDrap& c, lua::LuaRef fn) {
                        // Taken before the move: fn is given away to FromScript in the next
                        // statement and could no longer be relied on for the text.
                        const std::string text = TextForm(fn);
                        c.BeginDragCall(FromScript<void, PointerEventData&, const engine::Rect&>(std::move(fn),
                                                                                                 "BeginDragCall"),
                                        text);
                    })
            .Params("callback")
            .Method("DragCall",
                    [](UIDrap& c, lua::LuaRef fn) {
                        // nil becomes an empty function here, not an error; the name passed is
                        // what the error shows for other types.
                        c.DragCall(FromScript<void, PointerEventData&, const engine::Rect&>(std::move(fn), "DragCall"));
                    })
            .Params("callback")
            .Method("EndDragCall", [](UIDrap& c, lua::LuaRef fn) {
                c.EndDragCall(FromScript<void, PointerEventData&, const engine::Rect&>(std::move(fn), "EndDragCall"));
            })
            .Params("callback");
        // These properties assign the fields directly and bypass the three methods above, so
        // setting m_beginDragCall supplies no text form.
        Handler(cls, "m_beginDragCall", &UIDrap::m_beginDragCall);
        Handler(cls, "m_dragCall", &UIDrap::m_dragCall);
        Handler(cls, "m_endDragCall", &UIDrap::m_endDragCall);
    }
    {
        lua::Class<UICollisionListener> cls("Kiv.UICollisionListener");
        cls.template Base<Component>().Static("Get", [](SceneObject* go) { return UICollisionListener::Get(go); })
            .Params("go");
        Handler(cls, "onTriggerEnter2D", &UICollisionListener::onTriggerEnter2D);
        Handler(cls, "onTriggerStay2D", &UICollisionListener::onTriggerStay2D);
        Handler(cls, "onTriggerExit2D", &UICollisionListener::onTriggerExit2D);
    }
    lua::Class<ui::GuidePostEvent>("GuidePostEvent").Base<Component>();

    // CS.Kiv.UIExtent.GetUIListener(go, ...) and go:GetUIListener(...).
    auto listenerOps = [](auto& cls, auto add) {
        // The add argument decides the form, static or method, so these lambdas take the object
        // first in both cases. The three entries share one name and differ in what follows the
        // path: nothing, a whole number or a text.
        add(cls, "GetUIListener", "go, path",
            [](SceneObject* go, const std::string& path) { return UIExtent::GetUIListener(go, path); });
        add(cls, "GetUIListener", "go, path, index",
            [](SceneObject* go, const std::string& path, std::int32_t i) { return UIExtent::GetUIListener(go, path, i); });
        add(cls, "GetUIListener", "go, path, name",
            [](SceneObject* go, const std::string& path, const std::string& name) {
            return UIExtent::GetUIListener(go, path, name);
        });
    };
    auto nodeOps = [](auto& cls, auto add, auto raw) {
        add(cls, "DestroyAllChild", "parent", [](SceneObject* go) { SceneNodeExt::DestroyAllChild(go); });
        add(cls, "FindGO", "go, path",
            [](SceneObject* go, const std::string& path) { return SceneNodeExt::FindGO(go, path); });
        add(cls, "FindGOInChild", "go, name",
            [](SceneObject* go, const std::string& name) { return SceneNodeExt::FindGOInChild(go, name); });
        // These two go through raw because the type of the third argument decides the kind of
        // result, which FindCompRaw sorts out on the Lua stack itself. The template argument picks
        // the search: by path or by child name.
        raw(cls, "FindComp", "go?: CS.SceneObject, path: string", &FindCompRaw<&SceneNodeExt::FindGO>);
        raw(cls, "FindCompInChild", "go?: CS.SceneObject, name: string", &FindCompRaw<&SceneNodeExt::FindGOInChild>);
    };
    // `params` names every parameter of the static form; the method form
    // leaves out the first, which is the object it is called on.
    auto asStatic = [](auto& cls, const std::string& name, const std::string& params, auto f) {
        cls.Static(name, f).Params(params);
    };
    // The two forms of a FindComp lookup after the object and where to look.
    auto findForms = [](const std::string& lead) {
        return std::vector<std::string>{lead + ", scriptName: string -> table",
                                        lead + ", componentClass: table -> CS.Component"};
    };
    auto rawStatic = [findForms](auto& cls, const std::string& name, const std::string& lead, lua_CFunction f) {
        cls.Static(name, f).Forms(findForms(lead));
    };
    auto asMethod = [](auto& cls, const std::string& name, const std::string& params, auto f) {
        // Cuts at the first comma: "go, path, index" leaves path and index, and "parent", having
        // no comma, leaves an empty list. The function itself is unchanged, since the object a
        // method is called on fills its first parameter.
        const auto comma = params.find(',');
        cls.Method(name, f).Params(comma == std::string::npos ? std::string() : params.substr(comma + 1));
    };
    auto rawMethod = [findForms](auto& cls, const std::string& name, const std::string& lead, lua_CFunction f) {
        // The 2 steps over the comma and the space after it: "go?: CS.SceneObject, path: string"
        // becomes "path: string", so a lead must contain both. In Lua, go:FindComp(...) passes go
        // as the first argument, where FindCompRaw reads it, so one function serves both forms.
        cls.RawMethod(name, f).Forms(findForms(lead.substr(lead.find(',') + 2)));
    };

    lua::Class<UIExtent> extent("Kiv.UIExtent");
    listenerOps(extent, asStatic);
    lua::Class<SceneNodeExt> nodeExt("Kiv.SceneNodeExt");
    nodeOps(nodeExt, asStatic, rawStatic);
    // Running the lists again on the scene object class lets scripts write go:FindGO("a/b") for
    // the same call as CS.Kiv.SceneNodeExt.FindGO(go, "a/b").
    auto objects = lua::Class<SceneObject>::Extend();
    listenerOps(objects, asMethod);
    nodeOps(objects, asMethod, rawMethod);
}

}  // namespace ardel
