#include "script/register.h"

#include "bridge/engine_classes_lua.h"
#include "engine/ui_text.h"

namespace ardel {

void RegisterScriptClasses();
void RegisterContentClasses();
void RegisterScriptBindings();
void RegisterEventBindings();
void RegisterZipBindings();
void RegisterFramingBindings();
void RegisterEncryptBindings();
void RegisterContentBindings();

void RegisterClasses() {
    static const bool once = [] {
        engine::RegisterEngineClasses();
        RegisterScriptClasses();
        RegisterContentClasses();
        lua::RegisterEngineBindings();
        RegisterScriptBindings();
        RegisterEventBindings();
        RegisterZipBindings();
        RegisterFramingBindings();
        RegisterEncryptBindings();
        RegisterContentBindings();
        return true;
    }();
    (void)once;
}

}  // namespace ardel
