#pragma once
// Where the script key comes from: the text widget of the built-in UI object
// "Config/hi" of the content (Resources/Config/hi.template.json).
#include <filesystem>
#include <string>

namespace ardel {

// Reads the key text from a template description: the "text" field of the
// first "Text" component found in it (depth first). Throws when there is none.
std::string KeyFromTemplateFile(const std::filesystem::path& file);

// The key of the content being run (engine::Resources "Config/hi").
std::string KeyFromBuiltInResources();

// Makes Encrypt read its key from the built-in resources on first use.
void InstallBuiltInKeyProvider();

}  // namespace ardel
