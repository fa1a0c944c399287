#pragma once
// Where the script host and the content layer meet without including each
// other: the content layer answers script module lookups, the script host
// answers the resource manager's garbage collection. Each side installs its
// answer at registration (ardel::RegisterClasses); main thread only.
#include <functional>
#include <optional>
#include <string>

namespace ardel::core {

// A module's script text by the name given to require ("a.b"), or nullopt
// when there is no such module.
using ScriptSource = std::function<std::optional<std::string>(const std::string& module)>;

void SetScriptSource(ScriptSource source);
// Throws std::logic_error when no source is installed.
std::optional<std::string> LoadScriptSource(const std::string& module);

// A full collection of the script environment's garbage (nothing when none is installed).
void SetScriptGarbageCollector(std::function<void()> collector);
void CollectScriptGarbage();

}  // namespace ardel::core
