#include "content/encrypt_key.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "content/encrypt.h"
#include "engine/engine.h"
#include "engine/resources.h"

namespace ardel {

namespace {

const nlohmann::json* FindText(const nlohmann::json& obj) {
    if (!obj.is_object()) return nullptr;
    if (auto comps = obj.find("components"); comps != obj.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            if (c.is_object() && c.value("type", "") == "Text") {
                auto fields = c.find("fields");
                if (fields != c.end() && fields->is_object()) {
                    auto text = fields->find("text");
                    if (text != fields->end() && text->is_string()) return &*text;
                }
            }
        }
    }
    if (auto kids = obj.find("children"); kids != obj.end() && kids->is_array()) {
        for (const auto& k : *kids) {
            if (const auto* t = FindText(k)) return t;
        }
    }
    return nullptr;
}

std::string KeyFrom(const nlohmann::json& description, const std::string& source) {
    const auto* text = FindText(description);
    if (!text) throw std::runtime_error(source + ": no Text component with a \"text\" field to take the key from");
    return text->get<std::string>();
}

}  // namespace

std::string KeyFromTemplateFile(const std::filesystem::path& file) {
    return KeyFrom(engine::ReadJsonFile(file), file.string());
}

std::string KeyFromBuiltInResources() {
    auto tmpl = engine::Resources::LoadTemplate("Config/hi");
    if (!tmpl) {
        throw std::runtime_error("the key resource \"Config/hi\" is missing (" +
                                 (engine::Resources::root() / "Config/hi.template.json").string() + ")");
    }
    return KeyFrom(tmpl->description(), tmpl->source());
}

void InstallBuiltInKeyProvider() { Encrypt::SetKeyProvider(&KeyFromBuiltInResources); }

}  // namespace ardel
