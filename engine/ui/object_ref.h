#pragma once
// A reference from one component to a component on another object (a
// scroll view's content, a toggle's group). Scenes write it as a path
// relative to the referring object: "Viewport/Content" goes down through
// children by name, ".." up to the parent, "." is the object itself, and
// "" means none. The path is resolved when first needed, which is after the
// whole tree has been built, so it may point at objects described later in
// the file. Setting a component directly (from code or a script) drops the path.
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/scene/object.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

// The object at `path` relative to `from`, or nullptr.
SceneObject* FindRelative(const SceneObject& from, std::string_view path);

template <class T>
class ObjectRef {
public:
    T* Get(const SceneObject* from) const {
        if (T* t = m_target.get()) return t;
        if (m_path.empty() || !from) return nullptr;
        SceneObject* obj = FindRelative(*from, m_path);
        if (!obj) return nullptr;
        T* found = nullptr;
        if constexpr (std::is_same_v<T, RectNode>) {
            found = obj->transform().asRectNode();
        } else {
            found = obj->GetComponent<T>();
        }
        m_target = found;
        return found;
    }
    void Set(T* target) {
        m_target = target;
        m_path.clear();
    }
    void SetPath(std::string path) {
        m_path = std::move(path);
        m_target = nullptr;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    mutable Handle<T> m_target;
};

}  // namespace ardel::engine
