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
        .Method<&P::GetJavaClass>("GetJavaClass")
        .Params("className")
        .Method<&P::GetJavaStaticObject>("GetJavaStaticObject")
        .Params("jc, objName")
        .Method<&P::GetJavaObject>("GetJavaObject")
        .Params("jc, objName")
        .Method("CallVoidApi", [](const P& p, const std::string& cls, const std::string& fn,
                                  Args args) { p.CallVoidApi(cls, fn, Or(args)); })
        .Params("jcName, funName, args")
        .Method("CallStringApi", [](const P& p, const std::string& cls, const std::string& fn,
                                    Args args) { return p.CallStringApi(cls, fn, Or(args)); })
        .Params("jcName, funName, args")
        .Method<&P::GetCurrentJavaObject>("GetCurrentJavaObject")
        .Method("CallSdkApi", [](const P& p, const std::string& api, Args args) { p.CallSdkApi(api, Or(args)); })
        .Params("apiName, args")
        .Method("FlutterCallStringApi",
                [](const P& p, const std::string& fn, Args args) { return p.FlutterCallStringApi(fn, Or(args)); })
        .Params("funName, args")
        .Method<&P::GetApkVersion>("GetApkVersion")
        .Method<&P::GetOAID>("GetOAID")
        .Method<&P::GetMac>("GetMac")
        .Method<&P::GetSystemModel>("GetSystemModel")
        .Method<&P::GetWebViewUA>("GetWebViewUA")
        .Method<&P::GetIpAddress>("GetIpAddress")
        .Method("ShareURLToWX", [](const P& p, const std::string& title, const std::string& description,
                                   const std::string& url, const std::string& icon) {
            p.ShareURLToWX(title, description, url, icon);
        })
        .Params("title, description, url, iconpath")
        .Method<&P::WXInstalled>("WXInstalled")
        .Method<&P::HasWebViewPlugin>("HasWebViewPlugin")
        .Method<&P::CanWXDraw>("CanWXDraw")
        .Method<&P::CanXLTrack>("CanXLTrack");

    lua::Class<IosPlatform>("IosPlatform").Constructor<>();

    lua::Class<PlatformManager>("PlatformManager")
        .Static("GetInstance", [] { return PlatformManager::GetInstance(); })
        .Method<&PlatformManager::GetVersion>("GetVersion");

    lua::Class<PlatformResponse>("PlatformResponse")
        .Base<engine::Component>()
        .Method("OnReceiveMessage",
                [](PlatformResponse& r, PlatformResponse::MessageCallback cb) { r.OnReceiveMessage(std::move(cb)); })
        .Params("callback")
        .Method<&PlatformResponse::OnMessage>("OnMessage")
        .Params("msg");
}

}  // namespace ardel
