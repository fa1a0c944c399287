#pragma once
// The scene loader: JSON scene and template descriptions into object trees
// of one engine (format in README.md). A description is built whole, detached
// from the scene, before anything in the scene changes, so a bad file leaves
// the scene as it was.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ardel::engine {

class Engine;
class SceneObject;

// A scene or template file that cannot be used: names the file (and the line
// and column for malformed JSON, the object and the class for an unknown one).
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a JSON file; malformed JSON throws SceneError "file:line:column: ...".
nlohmann::json ReadJsonFile(const std::filesystem::path& file);

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine) : m_engine(engine) {}

    // How deep objects may nest (default 256); deeper is a SceneError.
    static void SetMaxObjectDepth(int depth) { s_maxObjectDepth = depth; }
    static int maxObjectDepth() { return s_maxObjectDepth; }

    // Replaces the engine's scene, keeping roots marked to survive a load.
    void LoadNow(const std::filesystem::path& file);
    void LoadNow(const nlohmann::json& scene, std::string sceneName, std::string sourceName);
    // The errors a load of a scene (or template) file would meet, changing
    // nothing: each object is built detached, without its children, and
    // dropped, so each object gives at most one error.
    std::vector<std::string> Check(const std::filesystem::path& file);
    // Builds a template's tree under parent (or as a root) and activates it.
    SceneObject* Instantiate(const nlohmann::json& description, SceneObject* parent, std::string_view sourceName);

private:
    // A detached, inactive tree; active gets the description's own "active".
    std::unique_ptr<SceneObject> Build(const nlohmann::json& desc, std::string_view source,
                                       const std::string& parentPath, bool& active, int depth = 1);

    static inline int s_maxObjectDepth = 256;
    Engine& m_engine;
};

}  // namespace ardel::engine
