#include "script/register.h"

#include "bridge/engine_classes_lua.h"
#include "engine/engine_classes.h"

namespace ardel {

void RegisterScriptClasses();
void RegisterContentClasses();
void RegisterNetClasses();
void RegisterScriptBindings();
void RegisterEventBindings();
void RegisterZipBindings();
void RegisterFramingBindings();
void RegisterEncryptBindings();
void RegisterContentBindings();
void RegisterNetBindings();
void RegisterMediaBindings();
namespace svga {
void RegisterSvgaClasses();
}
void RegisterSvgaFormatBindings();
namespace gif {
void RegisterGifClasses();
}
void RegisterGifBindings();

void RegisterClasses() {
    static const bool once = [] {
        // Component classes first, then the script bindings, base classes before derived ones.
        engine::RegisterEngineClasses();
        RegisterScriptClasses();
        RegisterContentClasses();
        RegisterNetClasses();
        svga::RegisterSvgaClasses();
        gif::RegisterGifClasses();
        lua::RegisterEngineBindings();
        RegisterScriptBindings();
        RegisterEventBindings();
        RegisterZipBindings();
        RegisterFramingBindings();
        RegisterEncryptBindings();
        RegisterContentBindings();
        RegisterNetBindings();
        RegisterMediaBindings();
        RegisterSvgaFormatBindings();
        RegisterGifBindings();
        return true;
    }();
    (void)once;
}

}  // namespace ardel
