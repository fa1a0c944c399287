/*
 * Routes a text message to the components of one named object through a process-wide list of
 * receivers. DeliverMessage looks the object up, then offers the message to each component in
 * turn, trying the receivers in registration order until one accepts or throws. PostMessage queues
 * the same delivery, so the object is looked up when the task runs, not when it is posted.
 */
#include "engine/scene/messages.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/base/log.h"
#include "engine/scene/component.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace ardel::engine {

namespace {
std::vector<MessageReceiver>& Receivers() {
    static std::vector<MessageReceiver> receivers;
    return receivers;
}
}  // namespace

void AddMessageReceiver(MessageReceiver receiver) { Receivers().push_back(std::move(receiver)); }

int DeliverMessage(Engine& engine, std::string_view objectName, std::string_view method,
                   const std::optional<std::string>& text) {
    const std::string what = "message " + std::string(objectName) + "." + std::string(method);
    SceneObject* target = engine.Find(objectName);
    if (!target) {
        Log::Warning(what + ": no active object named '" + std::string(objectName) + "'");
        return 0;
    }
    int taken = 0;
    // Handles: a receiver may destroy the object or its other components.
    std::vector<Handle<Component>> components;
    for (Component* c : target->components()) components.emplace_back(c);
    for (auto& handle : components) {
        for (const auto& receiver : Receivers()) {
            // Read again for each receiver: the one before may have declined the message and still
            // destroyed the component.
            Component* c = handle.get();
            if (!c) break;
            try {
                if (receiver(*c, method, text)) {
                    ++taken;
                    break;
                }
            } catch (...) {
                // A throwing receiver counts as having taken the message, so the warning below is
                // not logged on top of the exception.
                ++taken;
                Log::Exception(std::current_exception());
                break;
            }
        }
    }
    if (taken == 0) Log::Warning(what + ": no component of '" + std::string(objectName) + "' receives it");
    return taken;
}

void PostMessage(Engine& engine, std::string objectName, std::string method, std::optional<std::string> text) {
    // The strings move into the task because it outlives this call; the engine is captured by
    // reference and must still exist when the task runs.
    engine.mainThread().Post([&engine, objectName = std::move(objectName), method = std::move(method),
                              text = std::move(text)] { DeliverMessage(engine, objectName, method, text); });
}

}  // namespace ardel::engine
