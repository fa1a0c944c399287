#include "engine/resources.h"

#include <array>
#include <fstream>

#include "engine/application.h"
#include "engine/engine.h"

namespace ardel::engine {

namespace {
constexpr std::string_view kTemplateEnding = ".template.json";
constexpr std::array<std::string_view, 9> kTextEndings = {".txt", ".bytes", ".json", ".xml", ".csv",
                                                          ".md",  ".yaml", ".html", ".htm"};

bool SafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    std::filesystem::path p(path);
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}
}  // namespace

std::filesystem::path Resources::root() { return Application::contentPath() / "Resources"; }

std::filesystem::path Resources::Resolve(std::string_view path, AssetKind kind) {
    // Resource paths are names inside the content, never a way out of it.
    if (!SafeRelative(path)) return {};
    std::filesystem::path base = root() / std::filesystem::path(path);
    std::error_code ec;
    if (kind == AssetKind::Template || kind == AssetKind::Any) {
        auto file = base;
        file += kTemplateEnding;
        if (std::filesystem::is_regular_file(file, ec)) return file;
        if (kind == AssetKind::Template) return {};
    }
    for (auto ending : kTextEndings) {
        auto file = base;
        file += ending;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

std::shared_ptr<Asset> Resources::Load(std::string_view path, AssetKind kind) {
    auto file = Resolve(path, kind);
    if (file.empty()) return nullptr;
    std::string name = std::filesystem::path(path).filename().string();
    std::string fname = file.filename().string();
    if (fname.size() > kTemplateEnding.size() &&
        fname.compare(fname.size() - kTemplateEnding.size(), kTemplateEnding.size(), kTemplateEnding) == 0) {
        return std::make_shared<Template>(name, ReadJsonFile(file), file.string());
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_shared<TextAsset>(name, std::move(bytes));
}

std::shared_ptr<TextAsset> Resources::LoadText(std::string_view path) {
    return std::dynamic_pointer_cast<TextAsset>(Load(path, AssetKind::TextAsset));
}

std::shared_ptr<Template> Resources::LoadTemplate(std::string_view path) {
    return std::dynamic_pointer_cast<Template>(Load(path, AssetKind::Template));
}

}  // namespace ardel::engine
