/*
 * Keeps two process-wide callbacks in function-local statics and forwards the script bridge's
 * questions to them. Setting a callback replaces the earlier one, and setting an empty one
 * uninstalls it, after which the matching question throws std::logic_error.
 */
#include "core/script_component.h"

#include <stdexcept>
#include <utility>

namespace ardel::core {

namespace {
// Built on first use, so a setter called during another file's static initialization still finds a
// constructed slot.
ScriptInstanceFactory& Factory() {
    static ScriptInstanceFactory factory;
    return factory;
}
ScriptKindTest& KindTest() {
    static ScriptKindTest test;
    return test;
}
}  // namespace

void SetScriptInstanceFactory(ScriptInstanceFactory factory) { Factory() = std::move(factory); }
void SetScriptKindTest(ScriptKindTest test) { KindTest() = std::move(test); }

lua::LuaTable NewScriptInstance(const std::string& scriptName, engine::Object* host) {
    const auto& factory = Factory();
    if (!factory) throw std::logic_error("no script host is installed (call ardel::RegisterClasses first)");
    return factory(scriptName, host);
}

bool IsScriptKindOf(const lua::LuaTable& self, const std::string& className) {
    const auto& test = KindTest();
    if (!test) throw std::logic_error("no script host is installed (call ardel::RegisterClasses first)");
    return test(self, className);
}

}  // namespace ardel::core
