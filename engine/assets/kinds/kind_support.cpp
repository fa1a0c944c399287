#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

void Fail(std::string_view source, const std::string& what) { throw AssetError(std::string(source) + ": " + what); }

nlohmann::json ParseJson(std::string_view bytes, std::string_view source) {
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::parse_error& e) {
        Fail(source, e.what());
    }
}

std::vector<float> Floats(const nlohmann::json& j, std::size_t n, std::string_view source, std::string_view what) {
    if (!j.is_array() || j.size() != n) Fail(source, std::string(what) + " needs " + std::to_string(n) + " numbers");
    std::vector<float> out;
    for (const auto& v : j) {
        if (!v.is_number()) Fail(source, std::string(what) + " needs numbers");
        out.push_back(v.get<float>());
    }
    return out;
}

}  // namespace ardel::engine::kinds
