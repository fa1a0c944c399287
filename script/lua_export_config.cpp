/*
 * Decides which class members scripts do not get, from a table of fixed rows and a predicate for
 * single overloads. Apply turns the rows into exclusion records and hands them, with the negated
 * predicate, to the binder in one call. It works on classes already registered, so it must run
 * after the bindings; the list of directly bound classes plays no part in it.
 */
#include "script/lua_export_config.h"

namespace ardel {

const std::vector<std::string>& LuaExportConfig::LuaCallNative() {
    static const std::vector<std::string> list = {
        // framework
        "Kiv.UIExtent", "Kiv.UIEventListener", "Kiv.Log", "Common", "Kiv.AudioManager", "Kiv.UIDrap",
        "NormalHttpManager", "HttpManagerCSResp", "HttpUtil",
        // engine: UI
        "Graphic", "Text", "Image", "RawImage", "Slider", "ScrollView", "Toggle", "ToggleGroup", "Button",
        "InputField", "RectNode", "Canvas", "PointerEventData", "Sprite", "SpriteAtlas", "FontStyle",
        // engine: scene and objects
        "Object", "SceneObject", "Component", "Transform", "SceneManager", "Resources", "TextAsset",
        "Texture", "Texture2D", "Material",
        // engine: input, device, time
        "Input", "KeyCode", "Touch", "TouchPhase", "Screen", "Application", "RuntimePlatform", "LogType", "Time",
        // values
        "Vector2", "Vector3", "Vector4", "Quaternion", "Color", "Rect",
    };
    return list;
}

// A row is class, member, then optional parameter types; the rows here stop at two fields, so none
// singles out an overload.
const std::vector<std::vector<std::string>>& LuaExportConfig::BlackList() {
    // Named as this engine would name them; a list entry whose member the
    // engine does not bind leaves nothing out.
    static const std::vector<std::vector<std::string>> list = {
        {"TextureFormat", "DXT1Crunched"},
        {"TextureFormat", "DXT5Crunched"},
        {"TextureFormat", "ETC_RGB4Crunched"},
        {"TextureFormat", "ETC2_RGBA8Crunched"},
        {"WebRequest", "movie"},
        {"Texture2D", "alphaIsTransparency"},
        {"Security", "GetChainOfTrustValue"},
        {"Graphic", "OnRebuildRequested"},
        {"Text", "OnRebuildRequested"},
        {"Canvas", "willRenderCanvases"},
        {"Light", "areaSize"},
        {"AnimatorOverrideController", "PerformOverrideClipListCleanup"},
        {"Application", "ExternalEval"},
        {"SceneObject", "networkView"},
        {"Component", "networkView"},
        {"Behaviour", "runInEditMode"},
        {"Input", "IsJoystickPreconfigured"},
        {"Directory", "SetAccessControl"},
        {"Directory", "GetAccessControl"},
        {"File", "SetAccessControl"},
        {"File", "GetAccessControl"},
    };
    return list;
}

bool LuaExportConfig::MethodFilter(const lua::ClassInfo& cls, const std::string& member, const lua::Callable& overload) {
    if (cls.name != "Dictionary") return false;
    // Without a paramTypes function the list stays empty: a constructor or Remove is then kept,
    // while TryAdd still goes.
    const auto params = overload.paramTypes ? overload.paramTypes() : std::vector<std::string>{};
    // The empty test comes first because front() on an empty vector is undefined. A first type of
    // int[] matches, int does not.
    if (member == "new") return !params.empty() && params.front().ends_with("[]");
    if (member == "TryAdd") return true;
    if (member == "Remove") return params.size() == 2;
    return false;
}

std::size_t LuaExportConfig::Apply() {
    std::vector<lua::ExcludedMember> excluded;
    for (const auto& entry : BlackList()) {
        // at() throws on a row shorter than two fields, so begin() + 2 below is in range.
        lua::ExcludedMember e{entry.at(0), entry.at(1), {}};
        e.params.assign(entry.begin() + 2, entry.end());
        excluded.push_back(std::move(e));
    }
    // The sense flips: MethodFilter returns true to drop, this callback true to keep.
    return lua::ExcludeMembers(excluded, [](const lua::ClassInfo& cls, const std::string& member, const lua::Callable& c) {
        return !MethodFilter(cls, member, c);
    });
}

}  // namespace ardel
