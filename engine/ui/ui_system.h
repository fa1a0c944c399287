#pragma once
// The UI of one engine: its canvases, and the rebuild step that runs once a
// frame (the frame's UIRebuild phase): canvases fitted to the screen, the
// layout pass over marked layout roots, then the marked graphics.
#include <cstdint>
#include <vector>

#include "engine/scene/object.h"

namespace ardel::engine {

class Canvas;
class Component;
class Engine;
class Graphic;
class RectNode;

class UiSystem {
public:
    explicit UiSystem(Engine& engine);
    static UiSystem& Of(Engine& engine);

    // Live canvases in drawing order (sortingOrder, then registration).
    std::vector<Canvas*> canvases() const;
    void RegisterCanvas(Canvas& canvas);
    void UnregisterCanvas(Canvas& canvas);

    void QueueGraphic(Graphic& graphic);
    // Marks the layout that this node belongs to: the topmost object above
    // it (itself included) in an unbroken chain of layout-group objects,
    // or the node itself when it has its own layout controllers.
    void MarkLayoutForRebuild(RectNode& node);

    // The rebuild step; the frame hook calls it, tests may too.
    void Rebuild();
    // How many graphics the last Rebuild rebuilt.
    std::size_t lastRebuildCount() const { return m_lastRebuildCount; }
    std::uint64_t frames() const { return m_frames; }

private:
    void RunLayout(RectNode& root);

    Engine& m_engine;
    std::vector<Handle<Canvas>> m_canvases;
    std::vector<Handle<Graphic>> m_graphicQueue;
    std::vector<Handle<Component>> m_layoutRoots;
    std::size_t m_lastRebuildCount = 0;
    std::uint64_t m_frames = 0;
    int m_rebuilding = 0;
};

}  // namespace ardel::engine
