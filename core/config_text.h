#pragma once
// Configuration texts of the content: keys are the text widget of a
// built-in UI object ("Config/hi", the script key, in
// Resources/Config/hi.template.json; the request keys likewise).
#include <filesystem>
#include <string>

namespace ardel {

// What the key file NAME.template.json holds, for messages about one that does not.
std::string KeyTemplateForm(const std::filesystem::path& file);

// Reads the key text from a template description: the "text" field of the
// first "Text" component found in it (depth first). Throws when there is none.
std::string KeyFromTemplateFile(const std::filesystem::path& file);

// The key of the content being run (engine::Resources "Config/hi").
std::string KeyFromBuiltInResources();

}  // namespace ardel
