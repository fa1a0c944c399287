#include "app/content.h"

#include <nlohmann/json.hpp>

#include "app/command.h"
#include "content/encrypt_key.h"
#include "core/config_text.h"
#include "engine/base/application.h"
#include "engine/scene/engine.h"

namespace ardel::app {

ContentInfo ReadContentInfo(const std::filesystem::path& root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        throw UsageError("content folder '" + root.string() + "' does not exist");
    }
    auto appFile = root / "app.json";
    if (!std::filesystem::is_regular_file(appFile, ec)) {
        throw UsageError(appFile.string() + ": no such file (a content folder needs an app.json)");
    }
    nlohmann::json app;
    try {
        app = engine::ReadJsonFile(appFile);
    } catch (const engine::SceneError& e) {
        throw UsageError(e.what());
    }
    if (!app.is_object() || !app.contains("firstScene") || !app["firstScene"].is_string() ||
        app["firstScene"].get<std::string>().empty()) {
        throw UsageError(appFile.string() + ": \"firstScene\" must name the first scene");
    }
    ContentInfo info;
    info.root = root;
    info.firstScene = app["firstScene"].get<std::string>();
    info.name = app.contains("name") && app["name"].is_string() ? app["name"].get<std::string>()
                                                                : root.filename().string();
    return info;
}

ContentInfo OpenContent(const std::filesystem::path& root, const std::string& dataDir) {
    auto info = ReadContentInfo(root);
    engine::Application::SetName(info.name);
    engine::Application::SetContentPath(root);
    if (!dataDir.empty()) engine::Application::SetPersistentDataPath(dataDir);
    // A device's persistent data folder always exists; scripts write files into it.
    std::error_code made;
    std::filesystem::create_directories(engine::Application::persistentDataPath(), made);
    return info;
}

std::string ContentKeyText(const std::filesystem::path& root) {
    std::error_code ec;
    auto keyFile = root / "Resources" / "Config" / "hi.template.json";
    if (!std::filesystem::is_regular_file(keyFile, ec)) {
        throw UsageError("key resource not found: " + keyFile.string() + " (it must hold " + KeyTemplateForm(keyFile) + ")");
    }
    std::string keyText;
    try {
        keyText = KeyFromTemplateFile(keyFile);
    } catch (const std::exception& e) {
        throw UsageError(e.what());
    }
    if (keyText.empty()) {
        throw UsageError("key text is empty: " + keyFile.string() + " (it must hold " + KeyTemplateForm(keyFile) + ")");
    }
    return keyText;
}

}  // namespace ardel::app
