#include "app/native_options.h"

#include <nlohmann/json.hpp>

#include "app/command.h"
#include "app/frame_loop.h"
#include "engine/java/java_bridge.h"
#include "engine/scene/scene_loader.h"

namespace ardel::app {

void AddJavaClassPathOption(CLI::App& sub, std::string& classPath) {
    sub.add_option("--java-classpath", classPath,
                   "Class path of the Java VM that the first Java call starts in the process (entries separated "
                   "by ':'); default: app.json's \"javaClassPath\"")
        ->type_name("PATH");
}

namespace {

std::string ContentClassPath(const std::filesystem::path& root) {
    const auto file = root / "app.json";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    nlohmann::json app;
    try {
        app = engine::ReadJsonFile(file);
    } catch (const engine::SceneError& e) {
        throw UsageError(e.what());
    }
    if (!app.is_object() || !app.contains("javaClassPath")) return {};
    const auto& value = app["javaClassPath"];
    if (!value.is_string()) {
        throw UsageError(file.string() + ": \"javaClassPath\" must be a text (class path entries separated by ':')");
    }
    std::string out;
    const std::string text = value.get<std::string>();
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        std::filesystem::path entry = text.substr(start, end - start);
        if (!entry.empty()) {
            if (entry.is_relative()) entry = root / entry;
            if (!out.empty()) out += ':';
            out += entry.string();
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

void ApplyJavaClassPath(const std::string& option, const std::optional<std::filesystem::path>& contentRoot) {
    const std::string path = !option.empty() ? option : contentRoot ? ContentClassPath(*contentRoot) : std::string();
    engine::java::SetClassPath(path);
}

std::multimap<long, SceneMessage> ParseSceneMessages(const std::vector<std::string>& texts) {
    std::multimap<long, SceneMessage> out;
    for (const auto& text : texts) {
        const auto bad = [&] {
            return UsageError("--message takes OBJECT:METHOD:TEXT@FRAME, not '" + text + "'");
        };
        const auto first = text.find(':');
        if (first == std::string::npos || first == 0) throw bad();
        const auto second = text.find(':', first + 1);
        if (second == std::string::npos || second == first + 1) throw bad();
        const auto at = text.rfind('@');
        if (at == std::string::npos || at < second || at + 1 == text.size()) throw bad();
        const long frame = ParseCount("--message frame", text.substr(at + 1));
        if (frame < 1) throw UsageError("--message frame must be 1 or more (frames count from 1)");
        out.emplace(frame, SceneMessage{text.substr(0, first), text.substr(first + 1, second - first - 1),
                                        text.substr(second + 1, at - second - 1)});
    }
    return out;
}

}  // namespace ardel::app
