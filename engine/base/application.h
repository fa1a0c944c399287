#pragma once
// Application paths: the content folder being run, the persistent data folder
// (a setting; `ardel run --data DIR`) and the app package (a folder or a zip).
#include <filesystem>
#include <string>

namespace ardel::engine {

class Application {
public:
    static const std::filesystem::path& contentPath();
    static void SetContentPath(std::filesystem::path path);

    // Default: $XDG_DATA_HOME/ardel/<app name>, else ~/.local/share/ardel/<app name>.
    static const std::filesystem::path& persistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);

    // Default: "<content>/package".
    static const std::filesystem::path& packagePath();
    static void SetPackagePath(std::filesystem::path path);

    static const std::string& name();
    static void SetName(std::string name);
};

}  // namespace ardel::engine
