// Script bindings of the platform bridge: CS.AndroidPlatform, CS.IosPlatform,
// CS.PlatformManager, CS.PlatformResponse. Java handles are CS.JavaObject;
// argument lists are Lua lists (nil for none); a Java null text is nil; a
// Java failure is a Lua error with the Java message.
#include <optional>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/java_lua.h"
#include "platform/native/android_platform.h"
#include "platform/native/platform_manager.h"
#include "platform/native/platform_response.h"

namespace ardel {

namespace {
using Args = std::optional<engine::java::JavaArgs>;
using Handle = engine::java::JavaHandle;
const engine::java::JavaArgs& Or(const Args& a) {
    static const engine::java::JavaArgs none;
    return a ? *a : none;
}
}  // namespace

void RegisterPlatformBindings() {
    using P = AndroidPlatform;
    lua::Class<P>("AndroidPlatform")
        .Constructor<>()
        .Method("GetJavaClass", [](const P& p, const std::string& name) { return p.GetJavaClass(name); })
        .Method("GetJavaStaticObject",
                [](const P& p, Handle jc, const std::string& name) { return p.GetJavaStaticObject(jc, name); })
        .Method("GetJavaObject", [](const P& p, Handle jc, const std::string& name) { return p.GetJavaObject(jc, name); })
        .Method("CallVoidApi", [](const P& p, const std::string& cls, const std::string& fn,
                                  Args args) { p.CallVoidApi(cls, fn, Or(args)); })
        .Method("CallStringApi", [](const P& p, const std::string& cls, const std::string& fn,
                                    Args args) { return p.CallStringApi(cls, fn, Or(args)); })
        .Method("GetCurrentJavaObject", [](const P& p) { return p.GetCurrentJavaObject(); })
        .Method("CallSdkApi", [](const P& p, const std::string& api, Args args) { p.CallSdkApi(api, Or(args)); })
        .Method("FlutterCallStringApi",
                [](const P& p, const std::string& fn, Args args) { return p.FlutterCallStringApi(fn, Or(args)); })
        .Method("GetApkVersion", [](const P& p) { return p.GetApkVersion(); })
        .Method("GetOAID", [](const P& p) { return p.GetOAID(); })
        .Method("GetMac", [](const P& p) { return p.GetMac(); })
        .Method("GetSystemModel", [](const P& p) { return p.GetSystemModel(); })
        .Method("GetWebViewUA", [](const P& p) { return p.GetWebViewUA(); })
        .Method("GetIpAddress", [](const P& p) { return p.GetIpAddress(); })
        .Method("ShareURLToWX", [](const P& p, const std::string& title, const std::string& description,
                                   const std::string& url, const std::string& icon) {
            p.ShareURLToWX(title, description, url, icon);
        })
        .Method("WXInstalled", [](const P& p) { return p.WXInstalled(); })
        .Method("HasWebViewPlugin", [](const P& p) { return p.HasWebViewPlugin(); })
        .Method("CanWXDraw", [](const P& p) { return p.CanWXDraw(); })
        .Method("CanXLTrack", [](const P& p) { return p.CanXLTrack(); });

    lua::Class<IosPlatform>("IosPlatform").Constructor<>();

    lua::Class<PlatformManager>("PlatformManager")
        .Static("GetInstance", [] { return PlatformManager::GetInstance(); })
        .Method("GetVersion", [](const PlatformManager& m) { return m.GetVersion(); });

    lua::Class<PlatformResponse>("PlatformResponse")
        .Base<engine::Component>()
        .Method("OnReceiveMessage",
                [](PlatformResponse& r, PlatformResponse::MessageCallback cb) { r.OnReceiveMessage(std::move(cb)); })
        .Method("OnMessage", [](PlatformResponse& r, std::optional<std::string> msg) { r.OnMessage(msg); });
}

}  // namespace ardel
