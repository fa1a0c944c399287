// Script bindings of the in-game console.
//   CS.Kiv.Console.AddLog("hello", "", CS.LogType.Warning, 0)
//   local console = CS.Kiv.Console.GetInstance()
//   console.shakeToOpen = false
//   CS.Kiv.Console.m_isVisible = true            -- shows the window
//   for _, log in ipairs(CS.Kiv.Console.s_logs) do print(log.type, log.message) end
//   CS.Kiv.Console.s_logTypeColors = { Warning = CS.Color(1, 0.5, 0, 1) }
#include <map>
#include <stdexcept>
#include <string>

#include "bridge/binding.h"
#include "engine/input/key_code.h"
#include "platform/console/console.h"

namespace ardel {

namespace {

using Kiv::Console;
using engine::Color;
using engine::KeyCode;
using engine::LogType;

// The types a script may use. CheckedType and SetColoursByName both search this list, so a new log
// type must be added here before scripts can pass it or colour it.
constexpr LogType kLogTypes[] = {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log, LogType::Exception};

// Compares the number with each listed type instead of casting it blindly, so 7, say, throws here
// and never reaches the console as a LogType without a name.
LogType CheckedType(int type) {
    for (LogType t : kLogTypes) {
        if (static_cast<int>(t) == type) return t;
    }
    throw std::invalid_argument("Kiv.Console: log type " + std::to_string(type) +
                                " is none of 0 error, 1 assert, 2 warning, 3 log, 4 exception");
}

// Turns a script's number into a key code, throwing when there is none, so a failed assignment
// leaves the console's old key in place.
KeyCode CheckedKey(int number) {
    auto code = engine::KeyCodeFromNumber(number);
    if (!code) throw std::invalid_argument("Kiv.Console: " + std::to_string(number) + " is no key code");
    return *code;
}

// Colours by the type's name ("Error", "Warning", ...): a script reads them
// as console.s_logTypeColors.Warning.
std::map<std::string, Color> ColoursByName() {
    // The map is built anew on each read, so changing it does not recolour the console; a script
    // has to assign s_logTypeColors for that.
    std::map<std::string, Color> out;
    for (const auto& [type, colour] : Console::s_logTypeColors) out[std::string(engine::LogTypeName(type))] = colour;
    return out;
}

void SetColoursByName(const std::map<std::string, Color>& colours) {
    // Starts from the present colours, so types the script leaves out keep theirs: assigning only
    // Warning changes that one entry and leaves the other four.
    std::map<LogType, Color> next = Console::s_logTypeColors;
    for (const auto& [name, colour] : colours) {
        bool known = false;
        for (LogType t : kLogTypes) {
            if (engine::LogTypeName(t) == name) {
                next[t] = colour;
                known = true;
            }
        }
        // Throws while only the copy has been changed, so one misspelt name rejects the whole
        // assignment, including the names already matched.
        if (!known) throw std::invalid_argument("Kiv.Console.s_logTypeColors: no log type named '" + name + "'");
    }
    Console::s_logTypeColors = std::move(next);
}

}  // namespace

// Log types and keys cross to scripts as plain integers. Getters cast the enum to int, and each
// setter or call that takes one checks it first.
void RegisterConsoleBindings() {
    // CS.LogType is bound with the engine's system facilities.
    lua::Class<Console::Log>("Kiv.Console.Log")
        .Constructor([] { return std::make_shared<Console::Log>(); })
        .Field("message", &Console::Log::message)
        .Field("stackTrace", &Console::Log::stackTrace)
        .Property("type", [](const Console::Log& l) { return static_cast<int>(l.type); },
                  [](Console::Log& l, int type) { l.type = CheckedType(type); });

    // The label properties of Console return copies of this type, so editing the text of a label
    // just read leaves the toolbar as it was until the label is assigned back.
    lua::Class<Console::GuiContent>("Kiv.Console.GuiContent")
        .Constructor([](const std::string& text, const std::string& tooltip) {
            return std::make_shared<Console::GuiContent>(Console::GuiContent{text, tooltip});
        })
        .Params("text, tooltip")
        .Field("text", &Console::GuiContent::text)
        .Field("tooltip", &Console::GuiContent::tooltip);

    // GetInstance creates the console when none is alive, while s_instance only reports the
    // present one and has no setter.
    lua::Class<Console>("Kiv.Console")
        .Base<engine::Component>()
        .Static("GetInstance", [] { return Console::GetInstance(); })
        .Static("AddLog", [](const std::string& message, const std::string& stackTrace, int type, std::int32_t module) {
            // The type is checked before AddLog runs, so a bad number throws even while the window
            // is shown and the line would be dropped.
            Console::AddLog(message, stackTrace, CheckedType(type), module);
        })
        .Params("message, stackTrace, type, moduleType")
        .Static("AddLog", [](const std::string& message, const std::string& stackTrace, int type) {
            // A lambda does not carry over the default value of moduleType, so the three-argument
            // form is an overload of its own.
            Console::AddLog(message, stackTrace, CheckedType(type));
        })
        .Params("message, stackTrace, type")
        .StaticProperty("CachedLogString", [] { return Console::CachedLogString(); })
        .Static("ClearCachedLogs", [] { Console::ClearCachedLogs(); })
        .StaticProperty("IsOn", [] { return Console::IsOn; }, [](bool on) { Console::IsOn = on; })
        .StaticProperty("maxLogs", [] { return Console::maxLogs; }, [](std::int32_t n) { Console::maxLogs = n; })
        .StaticProperty("m_isVisible", [] { return Console::m_isVisible; }, [](bool v) { Console::m_isVisible = v; })
        // A copy: the list as it is now.
        .StaticProperty("s_logs", [] { return Console::s_logs; })
        .StaticProperty("s_logTypeColors", &ColoursByName, &SetColoursByName)
        .StaticProperty("s_clearLabel", [] { return Console::s_clearLabel; },
                        [](const Console::GuiContent& c) { Console::s_clearLabel = c; })
        .StaticProperty("s_collapseLabel", [] { return Console::s_collapseLabel; },
                        [](const Console::GuiContent& c) { Console::s_collapseLabel = c; })
        .StaticProperty("s_instance", [] { return Console::s_instance.get(); })
        .Constant("WindowId", Console::kWindowId)
        .Method("HandleLog", [](Console& c, const std::string& message, const std::string& stackTrace, int type) {
            // Unlike AddLog, this still adds errors, asserts and exceptions to the cached report
            // while the window is shown.
            c.HandleLog(message, stackTrace, CheckedType(type));
        })
        .Params("message, stackTrace, type")
        .Property("toggleKey", [](const Console& c) { return static_cast<int>(c.toggleKey); },
                  [](Console& c, int key) { c.toggleKey = CheckedKey(key); })
        .Property("toggleKey2", [](const Console& c) { return static_cast<int>(c.toggleKey2); },
                  [](Console& c, int key) { c.toggleKey2 = CheckedKey(key); })
        .Field("shakeToOpen", &Console::shakeToOpen)
        .Field("shakeAcceleration", &Console::shakeAcceleration)
        .Field("restrictLogCount", &Console::restrictLogCount)
        .Field("enableDrag", &Console::enableDrag)
        .Field("m_scrollPosition", &Console::m_scrollPosition)
        .Field("m_isCollapse", &Console::m_isCollapse)
        .Field("m_titleBarRect", &Console::m_titleBarRect)
        .Field("m_windowRect", &Console::m_windowRect);
}

}  // namespace ardel
