#include "engine/scene/scene_loader.h"

#include "engine/scene/transform.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/base/blob.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/scene/json_error.h"

namespace ardel::engine {

nlohmann::json ReadJsonFile(const std::filesystem::path& file) {
    auto read = ReadFileBytes(file);
    if (!read) throw SceneError(file.string() + ": cannot open file");
    const std::string& text = *read;
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Turn the byte offset into a line and a column.
        std::size_t offset = e.byte == 0 ? 0 : std::min<std::size_t>(e.byte - 1, text.size());
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < offset; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        auto pos = what.find("parse error");
        if (pos != std::string::npos) what = what.substr(pos);
        throw SceneError(file.string() + ":" + std::to_string(line) + ":" + std::to_string(column) +
                         ": malformed JSON: " + what);
    } catch (const nlohmann::json::exception& e) {
        // A number too large for any field, say: the parser gives no position for these.
        throw SceneError(file.string() + ": malformed JSON: " + JsonErrorText(e.what()));
    }
}

namespace {
[[noreturn]] void Bad(std::string_view source, const std::string& where, const std::string& what) {
    throw SceneError(std::string(source) + ": " + (where.empty() ? "" : "object '" + where + "': ") + what);
}
}  // namespace

std::unique_ptr<SceneObject> SceneLoader::Build(const nlohmann::json& desc, std::string_view source,
                                           const std::string& parentPath, bool& active, int depth) {
    if (!desc.is_object()) Bad(source, parentPath, "an object must be a JSON object");
    // Objects nest by recursion here: a limit keeps a hostile file from exhausting the stack.
    if (depth > s_maxObjectDepth) {
        Bad(source, parentPath, "objects nest deeper than " + std::to_string(s_maxObjectDepth) + " levels");
    }
    if (!desc.contains("name") || !desc["name"].is_string()) Bad(source, parentPath, "an object needs a \"name\" text");
    std::string name = desc["name"].get<std::string>();
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    for (const auto& [key, value] : desc.items()) {
        if (key != "name" && key != "active" && key != "components" && key != "children" && key != "surviveSceneLoad") {
            Bad(source, path, "unknown key \"" + key + "\"");
        }
        (void)value;
    }
    active = true;
    if (desc.contains("active")) {
        if (!desc["active"].is_boolean()) Bad(source, path, "\"active\" must be true or false");
        active = desc["active"].get<bool>();
    }
    std::unique_ptr<SceneObject> obj(new SceneObject(m_engine, name));
    obj->m_detached = true;
    obj->m_activeSelf = false;
    if (desc.contains("surviveSceneLoad")) {
        if (!desc["surviveSceneLoad"].is_boolean()) Bad(source, path, "\"surviveSceneLoad\" must be true or false");
        obj->m_surviveSceneLoad = desc["surviveSceneLoad"].get<bool>();
    }
    if (desc.contains("components")) {
        const auto& comps = desc["components"];
        if (!comps.is_array()) Bad(source, path, "\"components\" must be a list");
        for (const auto& cd : comps) {
            if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string()) {
                Bad(source, path, "a component needs a \"type\" text");
            }
            std::string type = cd["type"].get<std::string>();
            const auto* cls = ComponentRegistry::Instance().Find(type);
            if (!cls) Bad(source, path, "unknown component class '" + type + "'");
            if (!cls->create) Bad(source, path, "component class '" + type + "' cannot be instantiated");
            static const nlohmann::json kNoFields = nlohmann::json::object();
            const auto& fields = cd.contains("fields") ? cd["fields"] : kNoFields;
            if (!fields.is_object()) Bad(source, path, "\"fields\" of '" + type + "' must be an object");
            Component* c = nullptr;
            try {
                c = obj->AddComponent(*cls, fields);
            } catch (const std::invalid_argument& e) {
                Bad(source, path, e.what());
            } catch (const std::out_of_range& e) {
                Bad(source, path, e.what());
            } catch (const nlohmann::json::exception& e) {
                Bad(source, path, std::string("fields of '") + type + "': " + JsonErrorText(e.what()));
            }
            if (cd.contains("enabled")) {
                if (!cd["enabled"].is_boolean()) Bad(source, path, "\"enabled\" must be true or false");
                // Not live yet (the tree is inactive): this only records the flag.
                if (c) c->SetEnabled(cd["enabled"].get<bool>());
            }
        }
    }
    if (desc.contains("children")) {
        const auto& kids = desc["children"];
        if (!kids.is_array()) Bad(source, path, "\"children\" must be a list");
        for (const auto& kd : kids) {
            bool childActive = true;
            auto child = Build(kd, source, path, childActive, depth + 1);
            child->m_detached = false;
            child->m_activeSelf = childActive;
            child->m_parent = obj.get();
            // Its rect was built without a parent: follow the parent's now.
            child->transform().ParentGeometryChanged(true);
            obj->m_children.push_back(std::move(child));
        }
    }
    return obj;
}

SceneObject* SceneLoader::Instantiate(const nlohmann::json& description, SceneObject* parent, std::string_view sourceName) {
    if (parent && (parent->destroyed() || parent->m_dying)) throw std::logic_error("cannot instantiate under a destroyed object");
    bool active = true;
    // Counted from the parent's depth: the template's tree is held to the same
    // limit wherever it lands.
    auto obj = Build(description, sourceName, parent ? parent->path() : std::string(), active,
                     parent ? parent->depth() + 1 : 1);
    SceneObject* raw = obj.get();
    obj->m_detached = false;
    if (parent) {
        obj->m_parent = parent;
        obj->transform().ParentGeometryChanged(true);
        parent->m_children.push_back(std::move(obj));
    } else {
        m_engine.m_roots.push_back(std::move(obj));
    }
    Handle<SceneObject> h(raw);
    m_engine.BumpHierarchy();
    raw->m_activeSelf = active;
    m_engine.PropagateActive(*raw);
    if (parent && h) parent->NotifyChildrenChanged();
    return h.get();
}

std::vector<std::string> SceneLoader::Check(const std::filesystem::path& file) {
    nlohmann::json desc;
    try {
        desc = ReadJsonFile(file);
    } catch (const SceneError& e) {
        return {e.what()};
    }
    const std::string source = file.string();
    const bool scene = desc.is_object() && desc.contains("objects");
    if (scene && !desc["objects"].is_array()) return {source + ": a scene is a JSON object with an \"objects\" list"};
    std::vector<std::string> errors;
    // Each object on its own, without its children (components find the
    // objects they name when they are used, not when they are built), so
    // that every object's mistake is found, not only the first of a tree.
    const std::function<void(const nlohmann::json&, const std::string&, int)> check =
        [&](const nlohmann::json& object, const std::string& parentPath, int depth) {
            try {
                nlohmann::json alone = object;
                if (alone.is_object()) alone.erase("children");
                bool active = true;
                Build(alone, source, parentPath, active, depth);
            } catch (const SceneError& e) {
                errors.emplace_back(e.what());
            } catch (const nlohmann::json::exception& e) {
                errors.push_back(source + ": " + e.what());
            }
            if (!object.is_object() || !object.contains("children") || !object["children"].is_array() ||
                !object.contains("name") || !object["name"].is_string() || depth >= s_maxObjectDepth) {
                return;
            }
            const std::string name = object["name"].get<std::string>();
            const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
            for (const auto& child : object["children"]) check(child, path, depth + 1);
        };
    if (scene) {
        for (const auto& object : desc["objects"]) check(object, "", 1);
    } else {
        check(desc, "", 1);  // a template: one object tree
    }
    return errors;
}

void SceneLoader::LoadNow(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) throw SceneError(file.string() + ": no such scene file");
    auto scene = ReadJsonFile(file);
    LoadNow(scene, file.stem().string(), file.string());
}

void SceneLoader::LoadNow(const nlohmann::json& scene, std::string sceneName, std::string sourceName) {
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        throw SceneError(sourceName + ": a scene is a JSON object with an \"objects\" list");
    }
    // Build the whole new scene before touching the old one, so a bad file leaves it as it was.
    std::vector<std::pair<std::unique_ptr<SceneObject>, bool>> built;
    for (const auto& desc : scene["objects"]) {
        bool active = true;
        auto obj = Build(desc, sourceName, "", active);
        built.emplace_back(std::move(obj), active);
    }
    std::vector<Handle<SceneObject>> old;
    for (auto& r : m_engine.m_roots) {
        if (!r->m_surviveSceneLoad) old.emplace_back(r.get());
    }
    for (auto& h : old) {
        if (SceneObject* o = h.get(); o && !o->m_dying) m_engine.DestroyNow(*o);
    }
    m_engine.m_sceneName = std::move(sceneName);
    std::vector<std::pair<Handle<SceneObject>, bool>> added;
    for (auto& [obj, active] : built) {
        added.emplace_back(obj.get(), active);
        obj->m_detached = false;
        m_engine.m_roots.push_back(std::move(obj));
    }
    for (auto& [h, active] : added) {
        if (SceneObject* o = h.get()) {
            o->m_activeSelf = active;
            m_engine.PropagateActive(*o);
        }
    }
    m_engine.FreeGraveyard();
}

}  // namespace ardel::engine
