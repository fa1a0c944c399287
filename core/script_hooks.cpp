#include "core/script_hooks.h"

#include <stdexcept>
#include <utility>

namespace ardel::core {

namespace {
ScriptSource& Source() {
    static ScriptSource source;
    return source;
}
std::function<void()>& Collector() {
    static std::function<void()> collector;
    return collector;
}
}  // namespace

void SetScriptSource(ScriptSource source) { Source() = std::move(source); }

std::optional<std::string> LoadScriptSource(const std::string& module) {
    const auto& source = Source();
    if (!source) throw std::logic_error("no script source is installed (call ardel::RegisterClasses first)");
    return source(module);
}

void SetScriptGarbageCollector(std::function<void()> collector) { Collector() = std::move(collector); }

void CollectScriptGarbage() {
    if (const auto& collector = Collector()) collector();
}

}  // namespace ardel::core
