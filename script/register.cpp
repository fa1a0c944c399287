#include "script/register.h"

#include "engine/ui_text.h"

namespace ardel {

void RegisterScriptClasses();

void RegisterClasses() {
    static const bool once = [] {
        engine::RegisterEngineClasses();
        RegisterScriptClasses();
        return true;
    }();
    (void)once;
}

}  // namespace ardel
