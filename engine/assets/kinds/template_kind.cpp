#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver&, std::string_view source) {
    return std::make_shared<Template>(std::move(name), ParseJson(bytes, source), std::string(source));
}
}  // namespace

AssetKindInfo TemplateKind() { return {AssetKind::Template, "template", {{".template.json", true}}, Decode}; }

}  // namespace ardel::engine::kinds
