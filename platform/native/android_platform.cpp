#include "platform/native/android_platform.h"

namespace ardel {

namespace java = engine::java;

java::JavaHandle AndroidPlatform::GetJavaClass(const std::string& className) const {
    return java::FindClass(className);
}

java::JavaHandle AndroidPlatform::GetJavaStaticObject(const JavaHandle& jc, const std::string& objName) const {
    return java::GetStaticField(jc, objName);
}

java::JavaHandle AndroidPlatform::GetJavaObject(const JavaHandle& jc, const std::string& objName) const {
    return java::GetField(jc, objName);
}

void AndroidPlatform::CallVoidApi(const std::string& jcName, const std::string& funName, const JavaArgs& args) const {
    java::CallStatic(java::FindClass(jcName), funName, args);
}

std::optional<std::string> AndroidPlatform::CallStringApi(const std::string& jcName, const std::string& funName,
                                                          const JavaArgs& args) const {
    return java::ToText(java::CallStatic(java::FindClass(jcName), funName, args));
}

java::JavaHandle AndroidPlatform::GetCurrentJavaObject() const {
    return java::GetStaticField(java::FindClass(java::kPlayerClass), "currentActivity");
}

java::JavaHandle AndroidPlatform::CurrentActivity() const {
    auto activity = GetCurrentJavaObject();
    if (!activity) throw java::JavaError(std::string("no current activity: ") + java::kPlayerClass + ".currentActivity is null");
    return activity;
}

void AndroidPlatform::CallSdkApi(const std::string& apiName, const JavaArgs& args) const {
    java::CallMethod(CurrentActivity(), apiName, args);
}

std::optional<std::string> AndroidPlatform::FlutterCallStringApi(const std::string& funName, const JavaArgs&) const {
    auto activity = CurrentActivity();
    // Neither result is used: the two calls fail unless the activity embeds the engine view in such an app.
    auto flutterEngine = java::CallMethod(activity, "getFlutterEngine", {});
    if (!flutterEngine) throw java::JavaError("getFlutterEngine answered null: the activity embeds no engine");
    java::CallMethod(flutterEngine, "getPlugins", {});
    auto channel = java::New(java::FindClass(kChannelClass), {std::string(kChannelName)});
    return java::ToText(java::CallMethod(channel, "invokeMethod", {funName}));
}

std::optional<std::string> AndroidPlatform::GetApkVersion() const { return CallStringApi(kNativeClass, "getApkVersion", {}); }
std::optional<std::string> AndroidPlatform::GetOAID() const { return CallStringApi(kNativeClass, "getOAID", {}); }
std::optional<std::string> AndroidPlatform::GetMac() const { return CallStringApi(kNativeClass, "getMac", {}); }
std::optional<std::string> AndroidPlatform::GetSystemModel() const {
    return CallStringApi(kNativeClass, "getSystemModel", {});
}
std::optional<std::string> AndroidPlatform::GetWebViewUA() const { return CallStringApi(kNativeClass, "getWebViewUA", {}); }
std::optional<std::string> AndroidPlatform::GetIpAddress() const { return CallStringApi(kNativeClass, "getIpAddress", {}); }

void AndroidPlatform::ShareURLToWX(const std::string& title, const std::string& description, const std::string& url,
                                   const std::string& iconpath) const {
    CallVoidApi(kWXClass, "shareURLToWX", {url, title, description, iconpath});
}

bool AndroidPlatform::WXInstalled() const { return CallStringApi(kWXClass, "installedWX", {}) == "true"; }

}  // namespace ardel
