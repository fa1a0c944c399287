#include "script/register.h"

namespace ardel {

void RegisterScriptClasses();

void RegisterClasses() {
    static const bool once = [] {
        RegisterScriptClasses();
        return true;
    }();
    (void)once;
}

}  // namespace ardel
