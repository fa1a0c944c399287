#pragma once
// Script-bound components as every framework folder sees them: the interface
// they share (the script host's LuaComponent, the scroll list and its items)
// and the two bridge questions they ask, which the script host answers once
// it is registered (ardel::RegisterClasses). Main thread only.
#include <functional>
#include <string>

#include "bridge/lua_ref.h"
#include "engine/scene/component.h"

namespace ardel {

// Every script-bound component (LuaComponent, ScrollList, ScrollListItem).
class ILuaComponent {
public:
    virtual ~ILuaComponent() = default;
    virtual const std::string& scriptName() const = 0;
    virtual const lua::LuaTable& luaScriptObj() const = 0;
    virtual void SetLuaScriptObj(lua::LuaTable instance) = 0;
    // The native object hosting the instance; destroying it removes the binding.
    virtual engine::Component* csCompObj() const = 0;
    virtual void SetCsCompObj(engine::Component* host) = 0;
    virtual bool IsKindOf(const lua::LuaTable& self, const std::string& className) const = 0;
};

namespace core {

// A new script instance of class `scriptName` hosted by `host`, or an empty
// table when the environment gives none.
using ScriptInstanceFactory = std::function<lua::LuaTable(const std::string& scriptName, engine::Object* host)>;
using ScriptKindTest = std::function<bool(const lua::LuaTable& self, const std::string& className)>;

void SetScriptInstanceFactory(ScriptInstanceFactory factory);
void SetScriptKindTest(ScriptKindTest test);
// Throw std::logic_error when the script host has not installed its answer.
lua::LuaTable NewScriptInstance(const std::string& scriptName, engine::Object* host);
bool IsScriptKindOf(const lua::LuaTable& self, const std::string& className);

}  // namespace core
}  // namespace ardel
