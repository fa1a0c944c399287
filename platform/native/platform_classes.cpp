// The scene class of the platform bridge. PlatformResponse has no
// serialized field; the native side addresses it by its object's name with
// the method "OnMessage".
#include "engine/scene/component_registry.h"
#include "engine/scene/messages.h"
#include "platform/native/platform_response.h"

namespace ardel {

void RegisterPlatformClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::ComponentRegistry::Instance().Register<PlatformResponse>("PlatformResponse");
    engine::AddMessageMethod<PlatformResponse>(
        "OnMessage", [](PlatformResponse& r, const std::optional<std::string>& text) { r.OnMessage(text); });
}

}  // namespace ardel
