#pragma once
// Built-in resources: the "Resources/" folder of the content, addressed by a
// path without its ending plus a kind. "Config/hi" of kind Template is the
// file Resources/Config/hi.template.json; a text asset is any other file whose
// name is the path plus one ending (".txt", ".bytes", ".json", ...), so
// "LuaScripts/main.lua" is Resources/LuaScripts/main.lua.bytes.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/object.h"

namespace ardel::engine {

enum class AssetKind { Any, TextAsset, Template };

class Asset : public Object {
public:
    using Object::Object;
    virtual AssetKind kind() const = 0;
};

class TextAsset final : public Asset {
public:
    TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), m_bytes(std::move(bytes)) {}
    AssetKind kind() const override { return AssetKind::TextAsset; }
    const std::string& text() const { return m_bytes; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A scene-object description that Engine::Instantiate builds.
class Template final : public Asset {
public:
    Template(std::string name, nlohmann::json description, std::string source)
        : Asset(std::move(name)), m_description(std::move(description)), m_source(std::move(source)) {}
    AssetKind kind() const override { return AssetKind::Template; }
    const nlohmann::json& description() const { return m_description; }
    const std::string& source() const { return m_source; }

private:
    nlohmann::json m_description;
    std::string m_source;
};

class Resources {
public:
    // The resources folder; by default "<content>/Resources".
    static std::filesystem::path root();
    // nullptr when there is no such resource of that kind. A malformed
    // template file throws SceneError.
    static std::shared_ptr<Asset> Load(std::string_view path, AssetKind kind = AssetKind::Any);
    static std::shared_ptr<TextAsset> LoadText(std::string_view path);
    static std::shared_ptr<Template> LoadTemplate(std::string_view path);
    // The file a path and kind resolve to, or empty.
    static std::filesystem::path Resolve(std::string_view path, AssetKind kind);
};

}  // namespace ardel::engine
