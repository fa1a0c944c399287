#include "script/register.h"

#include "engine/ui_text.h"

namespace ardel {

void RegisterScriptClasses();
void RegisterNetClasses();

void RegisterClasses() {
    static const bool once = [] {
        engine::RegisterEngineClasses();
        RegisterScriptClasses();
        RegisterNetClasses();
        return true;
    }();
    (void)once;
}

}  // namespace ardel
