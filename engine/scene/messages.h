#pragma once
// Text messages addressed to a scene object by name and to a method by name,
// the way the native side (Java, the command line) reaches components. A
// component class declares which methods it receives; a message goes to
// every component of the object that receives its method, on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ardel::engine {

class Component;
class Engine;

// Takes the message for one component; returns false when the component
// does not receive that method after all.
using MessageReceiver = std::function<bool(Component& target, std::string_view method,
                                           const std::optional<std::string>& text)>;

// Adds a receiver tried on every component of an addressed object (main
// thread, at registration time).
void AddMessageReceiver(MessageReceiver receiver);

// `method` of T, for components that are a T: fn(component, text).
template <class T, class F>
void AddMessageMethod(std::string method, F fn) {
    AddMessageReceiver([method = std::move(method), fn = std::move(fn)](
                           Component& c, std::string_view asked, const std::optional<std::string>& text) {
        if (asked != method) return false;
        auto* typed = dynamic_cast<T*>(&c);
        if (!typed) return false;
        fn(*typed, text);
        return true;
    });
}

// Delivers now: finds the active object (Engine::Find: a name, or a path with
// "/"), hands the text to each of its components that receives `method`.
// An exception of a receiver is logged and the others still run. Returns
// how many components took it; nothing found is logged as a warning.
int DeliverMessage(Engine& engine, std::string_view objectName, std::string_view method,
                   const std::optional<std::string>& text);

// Delivers on the engine's main thread, when it next drains its queue (the
// end of the current frame, or of the next one). Any thread.
void PostMessage(Engine& engine, std::string objectName, std::string method, std::optional<std::string> text);

}  // namespace ardel::engine
