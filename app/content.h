#pragma once
// Opening a content folder: its app.json and the application paths.
#include <filesystem>
#include <string>

namespace ardel::app {

struct ContentInfo {
    std::filesystem::path root;
    std::string name;
    std::string firstScene;
};

// Reads and checks CONTENT/app.json, changing nothing. Throws UsageError
// with a one-line message for anything missing or malformed.
ContentInfo ReadContentInfo(const std::filesystem::path& root);

// Reads CONTENT/app.json and points the application paths at the content.
// Throws UsageError with a one-line message for anything missing or malformed.
ContentInfo OpenContent(const std::filesystem::path& root, const std::string& dataDir);

// The script key of a content: the text of its built-in "Config/hi" object
// (Resources/Config/hi.template.json). Throws UsageError naming the file.
std::string ContentKeyText(const std::filesystem::path& root);

}  // namespace ardel::app
