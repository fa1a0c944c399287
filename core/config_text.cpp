#include "core/config_text.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/assets/resources.h"

namespace ardel {

namespace {

// Depth first, without recursion: the description comes with the content and
// may nest as deep as its author likes.
const nlohmann::json* FindText(const nlohmann::json& root) {
    std::vector<const nlohmann::json*> pending{&root};
    while (!pending.empty()) {
        const nlohmann::json& obj = *pending.back();
        pending.pop_back();
        if (!obj.is_object()) continue;
        if (auto comps = obj.find("components"); comps != obj.end() && comps->is_array()) {
            for (const auto& c : *comps) {
                if (!c.is_object()) continue;
                auto type = c.find("type");
                if (type == c.end() || !type->is_string() || *type != "Text") continue;
                auto fields = c.find("fields");
                if (fields != c.end() && fields->is_object()) {
                    auto text = fields->find("text");
                    if (text != fields->end() && text->is_string()) return &*text;
                }
            }
        }
        if (auto kids = obj.find("children"); kids != obj.end() && kids->is_array()) {
            for (auto k = kids->rbegin(); k != kids->rend(); ++k) pending.push_back(&*k);
        }
    }
    return nullptr;
}

std::string KeyFrom(const nlohmann::json& description, const std::string& source) {
    const auto* text = FindText(description);
    if (!text) {
        throw std::runtime_error(source + ": no Text component with a \"text\" field to take the key from (a key file holds " +
                                 KeyTemplateForm(source) + ")");
    }
    return text->get<std::string>();
}

}  // namespace

std::string KeyTemplateForm(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    constexpr std::string_view kEnding = ".template.json";
    if (name.ends_with(kEnding)) name.resize(name.size() - kEnding.size());
    // The name as a JSON text, quotes and all.
    return "{\"name\": " + nlohmann::json(name).dump() +
           R"(, "components": [{"type": "Text", "fields": {"text": "THE KEY"}}]})";
}

std::string KeyFromTemplateFile(const std::filesystem::path& file) {
    try {
        return KeyFrom(engine::ReadJsonFile(file), file.string());
    } catch (const engine::SceneError& e) {
        throw std::runtime_error(std::string(e.what()) + " (a key file holds " + KeyTemplateForm(file) + ")");
    } catch (const nlohmann::json::exception& e) {
        // A number too large for any type, say: the file's fault, not the program's.
        throw std::runtime_error(file.string() + ": not a usable key file: " + e.what() + " (a key file holds " +
                                 KeyTemplateForm(file) + ")");
    }
}

std::string KeyFromBuiltInResources() {
    std::shared_ptr<engine::Template> tmpl;
    try {
        tmpl = engine::Resources::LoadTemplate("Config/hi");
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("the key resource \"Config/hi\" is not usable: " + std::string(e.what()));
    }
    if (!tmpl) {
        throw std::runtime_error("the key resource \"Config/hi\" is missing (" +
                                 (engine::Resources::root() / "Config/hi.template.json").string() + ")");
    }
    return KeyFrom(tmpl->description(), tmpl->source());
}

}  // namespace ardel
