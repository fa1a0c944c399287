// The scene class of the in-game console, {"type": "Kiv.Console"}, and its
// serialized fields (docs/console.md).
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/base/math_json.h"
#include "engine/input/key_code.h"
#include "engine/scene/component_registry.h"
#include "platform/console/console.h"

namespace ardel {

namespace {

using json = nlohmann::json;
using Kiv::Console;

// A key by name ("BackQuote") or by number (96).
engine::KeyCode KeyFromJson(const json& v) {
    std::optional<engine::KeyCode> code;
    // The value is looked up by its JSON type. Anything else, such as true, null or the fraction
    // 96.5, matches neither branch and leaves code empty.
    if (v.is_string()) {
        code = engine::KeyCodeFromName(v.get<std::string>());
    } else if (v.is_number_integer()) {
        code = engine::KeyCodeFromNumber(v.get<long>());
    }
    // One check covers both a wrong JSON type and a name or number that gave no key code. The
    // message quotes the value as it stood in the JSON.
    if (!code) throw std::invalid_argument("a key is a key code name or number, not " + v.dump());
    return *code;
}

}  // namespace

void RegisterConsoleClasses() {
    // The flag lives as long as the process, so a repeated call returns before it can register the
    // class again.
    static bool done = false;
    if (done) return;
    done = true;
    // Keys pass through JSON so that a scene may give either form, while reading one back gives
    // its name. A loaded m_windowRect replaces the rectangle the constructor took from the screen
    // size.
    engine::ComponentRegistry::Instance()
        .Register<Console>("Kiv.Console")
        .Property<json>(
            "toggleKey", [](const Console& c) { return json(std::string(engine::KeyCodeName(c.toggleKey))); },
            [](Console& c, const json& v) { c.toggleKey = KeyFromJson(v); })
        .Property<json>(
            "toggleKey2", [](const Console& c) { return json(std::string(engine::KeyCodeName(c.toggleKey2))); },
            [](Console& c, const json& v) { c.toggleKey2 = KeyFromJson(v); })
        .Field("shakeToOpen", &Console::shakeToOpen)
        .Field("shakeAcceleration", &Console::shakeAcceleration)
        .Field("restrictLogCount", &Console::restrictLogCount)
        .Field("enableDrag", &Console::enableDrag)
        .Property<engine::Rect>(
            "m_windowRect", [](const Console& c) { return c.m_windowRect; },
            [](Console& c, const engine::Rect& r) { c.m_windowRect = r; });
}

}  // namespace ardel
