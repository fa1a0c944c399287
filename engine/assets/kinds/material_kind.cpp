#include <algorithm>

#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver& resolve, std::string_view source) {
    auto d = ParseJson(bytes, source);
    if (!d.is_object()) Fail(source, "a material is a JSON object");
    auto mat = std::make_shared<Material>(std::move(name), d.value("shader", std::string("Default")));
    const nlohmann::json props = d.value("properties", nlohmann::json::object());
    if (!props.is_object()) Fail(source, "\"properties\" must be an object");
    for (const auto& [prop, v] : props.items()) {
        if (!v.is_object() || v.size() != 1) Fail(source, "property " + prop + " needs one of float, color, vector, matrix, texture");
        const std::string type = v.begin().key();
        const nlohmann::json& value = v.begin().value();
        if (type == "float" && value.is_number()) {
            mat->SetFloat(prop, value.get<float>());
        } else if (type == "color") {
            auto c = Floats(value, 4, source, prop);
            mat->SetColor(prop, {c[0], c[1], c[2], c[3]});
        } else if (type == "vector") {
            auto c = Floats(value, 4, source, prop);
            mat->SetVector(prop, {c[0], c[1], c[2], c[3]});
        } else if (type == "matrix") {
            auto c = Floats(value, 16, source, prop);
            Matrix4x4 m;
            std::copy(c.begin(), c.end(), m.m.begin());
            mat->SetMatrix(prop, m);
        } else if (type == "texture") {
            mat->SetTexture(prop, Resolve<Texture>(resolve, value, AssetKind::Texture, source));
        } else {
            Fail(source, "property " + prop + " has an unknown type " + type);
        }
    }
    return mat;
}
}  // namespace

AssetKindInfo MaterialKind() { return {AssetKind::Material, "material", {{".mat.json", true}}, Decode}; }

}  // namespace ardel::engine::kinds
