/*
 * Walks a slash-separated path one step at a time from a given object and gives up with nullptr at
 * the first step that leads nowhere.
 */
#include "engine/ui/object_ref.h"

namespace ardel::engine {

SceneObject* FindRelative(const SceneObject& from, std::string_view path) {
    SceneObject* at = const_cast<SceneObject*>(&from);
    if (path.empty()) return nullptr;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty steps are skipped, so "A//B" equals "A/B" and a leading slash still starts at the
        // referring object.
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            at = at->parent();
        } else {
            SceneObject* next = nullptr;
            for (std::size_t i = 0; i < at->childCount(); ++i) {
                SceneObject* child = at->GetChild(i);
                // Among children of the same name the first in child order wins.
                if (child->name() == step) {
                    next = child;
                    break;
                }
            }
            at = next;
        }
        if (!at) return nullptr;
    }
    return at;
}

}  // namespace ardel::engine
