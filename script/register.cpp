#include "script/register.h"

#include "engine/ui_text.h"

namespace ardel {

void RegisterScriptClasses();
void RegisterContentClasses();

void RegisterClasses() {
    static const bool once = [] {
        engine::RegisterEngineClasses();
        RegisterScriptClasses();
        RegisterContentClasses();
        return true;
    }();
    (void)once;
}

}  // namespace ardel
