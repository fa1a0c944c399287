#include "script/register.h"

#include "bridge/binding.h"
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

namespace {

// The component classes the engine's registry creates by name, and the hooks
// between the folders: every run needs them before its first scene.
void RegisterComponentsAndHooks() {
    // Base classes before derived ones.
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
}

// The script bindings, base classes before derived ones.
void RegisterBindings() {
    static const bool once = [] {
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

}  // namespace

void RegisterClassesOnDemand() {
    static const bool once = [] {
        RegisterComponentsAndHooks();
        lua::SetRegistrar(&RegisterBindings);
        return true;
    }();
    (void)once;
}

void RegisterClasses() {
    RegisterClassesOnDemand();
    lua::EnsureRegistered();
}

}  // namespace ardel
