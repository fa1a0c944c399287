#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver&, std::string_view source) {
    auto d = ParseJson(bytes, source);
    std::vector<std::pair<std::string, std::vector<std::string>>> bundles;
    if (!d.is_object() || !d.contains("bundles") || !d["bundles"].is_array()) Fail(source, "a manifest needs a \"bundles\" list");
    try {
        for (const auto& b : d["bundles"]) {
            bundles.emplace_back(b.at("name").get<std::string>(), b.value("dependencies", std::vector<std::string>{}));
        }
    } catch (const nlohmann::json::exception& e) {
        Fail(source, e.what());
    }
    return std::make_shared<BundleManifest>(std::move(name), std::move(bundles));
}
}  // namespace

AssetKindInfo ManifestKind() { return {AssetKind::Manifest, "manifest", {{".manifest.json", true}}, Decode}; }

}  // namespace ardel::engine::kinds
