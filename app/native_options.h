#pragma once
// Options through which `ardel run` and `ardel lua` reach the native side:
// the Java class path (--java-classpath, or "javaClassPath" in app.json) and
// messages to scene objects (--message OBJECT:METHOD:TEXT@FRAME).
#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace ardel::app {

void AddJavaClassPathOption(CLI::App& sub, std::string& classPath);

// Sets the class path of the Java VM started on the first Java call: the
// option's when given, else the content's app.json "javaClassPath" (its
// relative entries taken from the content folder), else none. Throws
// UsageError for a "javaClassPath" that is no text.
void ApplyJavaClassPath(const std::string& option, const std::optional<std::filesystem::path>& contentRoot);

struct SceneMessage {
    std::string object;
    std::string method;
    std::string text;
};

// OBJECT:METHOD:TEXT@FRAME (TEXT may hold ":" and "@"; FRAME is after the
// last "@"), by frame. Throws UsageError.
std::multimap<long, SceneMessage> ParseSceneMessages(const std::vector<std::string>& texts);

}  // namespace ardel::app
