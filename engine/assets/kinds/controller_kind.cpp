#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver&, std::string_view source) {
    auto d = ParseJson(bytes, source);
    try {
        return std::make_shared<RuntimeAnimatorController>(std::move(name), std::move(d));
    } catch (const nlohmann::json::exception& e) {
        Fail(source, e.what());
    }
}
}  // namespace

AssetKindInfo ControllerKind() {
    return {AssetKind::AnimatorController, "controller", {{".controller.json", true}}, Decode};
}

}  // namespace ardel::engine::kinds
