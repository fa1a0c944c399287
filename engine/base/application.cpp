#include "engine/base/application.h"

#include <cstdlib>

namespace ardel::engine {

namespace {
struct Paths {
    std::filesystem::path content = ".";
    std::filesystem::path data;
    std::filesystem::path package;
    std::string name = "ardel";
};
Paths& P() {
    static Paths paths;
    return paths;
}
}  // namespace

const std::filesystem::path& Application::contentPath() { return P().content; }
void Application::SetContentPath(std::filesystem::path path) { P().content = std::move(path); }

const std::filesystem::path& Application::persistentDataPath() {
    auto& p = P();
    if (p.data.empty()) {
        std::filesystem::path base;
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
            base = xdg;
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            base = std::filesystem::path(home) / ".local" / "share";
        } else {
            base = std::filesystem::temp_directory_path();
        }
        p.data = base / "ardel" / p.name;
    }
    return p.data;
}
void Application::SetPersistentDataPath(std::filesystem::path path) { P().data = std::move(path); }

const std::filesystem::path& Application::packagePath() {
    auto& p = P();
    if (p.package.empty()) p.package = p.content / "package";
    return p.package;
}
void Application::SetPackagePath(std::filesystem::path path) { P().package = std::move(path); }

const std::string& Application::name() { return P().name; }
void Application::SetName(std::string name) { P().name = std::move(name); }

}  // namespace ardel::engine
