#include "script/register.h"

#include "bridge/engine_classes_lua.h"
#include "engine/engine_classes.h"
#include "script/lua_export_config.h"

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
void RegisterSpriteAnimClasses();
void RegisterSpriteAnimBindings();
void RegisterVisualHelperClasses();
void RegisterVisualHelperBindings();
void RegisterUiListenerClasses();
void RegisterGuideClasses();
void RegisterUiListenerBindings();
void RegisterGuideBindings();
void RegisterConsoleClasses();
void RegisterConsoleBindings();
void RegisterPlatformClasses();
void RegisterPlatformBindings();
void RegisterPublicKeyHook();
void RegisterScrollListClasses();
void RegisterScrollListBindings();
namespace Kiv { void RegisterAudioManagerClasses(); }
void RegisterAudioManagerBindings();
namespace ui {
void RegisterUiButtonScaleClasses();
void RegisterUiButtonScaleBindings();
}  // namespace ui
void RegisterLuaTableSerializerBindings();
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
        RegisterSpriteAnimClasses();
        RegisterVisualHelperClasses();
        RegisterUiListenerClasses();
        RegisterGuideClasses();
        RegisterConsoleClasses();
        RegisterPlatformClasses();
        RegisterPublicKeyHook();
        RegisterScrollListClasses();
        Kiv::RegisterAudioManagerClasses();
        ui::RegisterUiButtonScaleClasses();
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
        RegisterSpriteAnimBindings();
        RegisterVisualHelperBindings();
        RegisterUiListenerBindings();
        RegisterGuideBindings();
        RegisterConsoleBindings();
        RegisterPlatformBindings();
        RegisterScrollListBindings();
        RegisterAudioManagerBindings();
        ui::RegisterUiButtonScaleBindings();
        RegisterLuaTableSerializerBindings();
        RegisterGifBindings();
        // Last: the members kept out of the surface go once all are in.
        LuaExportConfig::Apply();
        return true;
    }();
    (void)once;
}

}  // namespace ardel
