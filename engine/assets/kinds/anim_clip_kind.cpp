#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver&, std::string_view source) {
    auto d = ParseJson(bytes, source);
    if (!d.is_object()) Fail(source, "an animation clip is a JSON object");
    std::vector<AnimationEvent> events;
    const nlohmann::json list = d.value("events", nlohmann::json::array());
    for (const auto& e : list) {
        if (!e.is_object()) Fail(source, "every event is an object");
        events.push_back({e.value("time", 0.0f), e.value("function", std::string()), e.value("string", std::string())});
    }
    return std::make_shared<AnimationClip>(std::move(name), d.value("length", 1.0f), d.value("frameRate", 30.0f), d.value("loop", false),
                                           std::move(events));
}
}  // namespace

AssetKindInfo AnimClipKind() { return {AssetKind::AnimationClip, "animation", {{".anim.json", true}}, Decode}; }

}  // namespace ardel::engine::kinds
