#pragma once
// The platform bridge of an Android build: the app's native SDK (static
// methods of "com.morvantil.qelbri.sdk.Native" and ".WXInterface"), the
// current activity, the method channel of an app that embeds the engine
// view, and generic helpers for any Java class. Every call runs at once on
// the calling (main) thread through engine/java/; Java failures raise
// engine::java::JavaError. No state: scripts make as many as they like.
#include <optional>
#include <string>

#include "engine/java/java_bridge.h"

namespace ardel {

class AndroidPlatform {
public:
    using JavaHandle = engine::java::JavaHandle;
    using JavaArgs = engine::java::JavaArgs;

    static constexpr const char* kNativeClass = "com.morvantil.qelbri.sdk.Native";
    static constexpr const char* kWXClass = "com.morvantil.qelbri.sdk.WXInterface";
    static constexpr const char* kChannelClass = "io.flutter.plugin.common.MethodChannel";
    static constexpr const char* kChannelName = "orvel_channel";

    JavaHandle GetJavaClass(const std::string& className) const;
    JavaHandle GetJavaStaticObject(const JavaHandle& jc, const std::string& objName) const;
    JavaHandle GetJavaObject(const JavaHandle& jc, const std::string& objName) const;
    void CallVoidApi(const std::string& jcName, const std::string& funName, const JavaArgs& args) const;
    // A Java null answer is nullopt.
    std::optional<std::string> CallStringApi(const std::string& jcName, const std::string& funName,
                                             const JavaArgs& args) const;
    // The engine class's static "currentActivity"; empty while none is set.
    JavaHandle GetCurrentJavaObject() const;
    void CallSdkApi(const std::string& apiName, const JavaArgs& args) const;
    // "invokeMethod"(funName) on the channel "orvel_channel"; args are not passed on.
    std::optional<std::string> FlutterCallStringApi(const std::string& funName, const JavaArgs& args) const;

    std::optional<std::string> GetApkVersion() const;
    std::optional<std::string> GetOAID() const;
    std::optional<std::string> GetMac() const;
    std::optional<std::string> GetSystemModel() const;
    std::optional<std::string> GetWebViewUA() const;
    std::optional<std::string> GetIpAddress() const;
    // The SDK takes url, title, description, iconpath in that order.
    void ShareURLToWX(const std::string& title, const std::string& description, const std::string& url,
                      const std::string& iconpath) const;
    // True exactly when the SDK answers "true".
    bool WXInstalled() const;
    bool HasWebViewPlugin() const { return true; }
    bool CanWXDraw() const { return true; }
    bool CanXLTrack() const { return true; }

private:
    JavaHandle CurrentActivity() const;
};

// The iOS counterpart: no operation.
class IosPlatform {};

}  // namespace ardel
