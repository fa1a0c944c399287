#pragma once
// The engine's immediate-mode GUI: one per engine, on Dear ImGui.
//
// Every frame's GUI step starts a GUI frame fed by the engine's input (mouse
// position, buttons, wheel), screen size and clock, runs the registered GUI
// callbacks in the order they were added, and keeps what they drew; the
// frame renderer draws it over the canvases (the font atlas as a texture,
// each draw command clipped to its rectangle).
//
// GUI coordinates are screen pixels with the origin at the TOP-left, y down
// (unlike the canvases' world space, whose y grows upwards): a window rect
// (x, y, w, h) covers image columns x..x+w and rows y..y+h of a snapshot.
// Inside a window, "window coordinates" are relative to its top-left corner.
//
// The drawing calls (Window ... EndHorizontal) are only valid inside a GUI
// callback; elsewhere they throw std::logic_error.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"

struct ImGuiContext;
struct ImFont;

namespace ardel::engine {

class Engine;

// Scroll bar sizes of a scroll view.
struct GuiScrollBars {
    float width = 0;        // the bar's width; 0 keeps the style's
    float thumbLength = 0;  // the thumb's least length; 0 keeps the style's
};

class Gui {
public:
    explicit Gui(Engine& engine);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;
    static Gui& Of(Engine& engine);

    // --- callbacks
    // `alive`, when given, is asked before each call; once it answers false
    // the callback is dropped (a script's function after its environment went).
    std::uint64_t AddCallback(std::function<void()> draw, std::function<bool()> alive = {});
    // False when no callback has that id.
    bool RemoveCallback(std::uint64_t id);
    std::size_t callbackCount() const;

    // --- windows
    // The title strip as a drag area: the whole width, the title bar's height.
    Rect TitleStrip() const;
    // A window with this id (titles may repeat or change) at `rect`. With a
    // drag area (window coordinates), pressing the mouse inside it and moving
    // drags the window. Returns the rect the window has this frame: `rect`,
    // or where the user dragged it; hand it back next frame to keep it there.
    Rect Window(int id, std::string_view title, const Rect& rect, const std::function<void()>& content,
                std::optional<Rect> dragArea = std::nullopt);
    void BeginWindow(int id, std::string_view title, const Rect& rect, std::optional<Rect> dragArea = std::nullopt);
    Rect EndWindow();

    // --- scroll views
    using ScrollBars = GuiScrollBars;
    // A scrolled area at `rect` (window coordinates), or at the layout
    // position with `size`, where a side of 0 or less is the room left in the
    // window less that much. `scroll` is the position to show (pixels scrolled
    // from the top-left; past the end shows the end): the one EndScrollView
    // reported last frame keeps the view where the user scrolled it, any other
    // moves it there.
    void BeginScrollView(int id, const Rect& rect, Vector2 scroll, ScrollBars bars = {});
    void BeginScrollView(int id, Vector2 size, Vector2 scroll, ScrollBars bars = {});
    // The scroll position this frame (after the user's wheel or drag).
    Vector2 EndScrollView();

    // --- widgets (at the layout position)
    // fontSize 0: the default size; colour: the style's text colour when absent.
    void Label(std::string_view text, float fontSize = 0, std::optional<Color> colour = std::nullopt);
    // True in the frame the button was clicked (pressed and released over it).
    bool Button(std::string_view text, std::string_view hint = {});
    // The new value: flipped in the frame it was clicked.
    bool Toggle(std::string_view text, bool value, std::string_view hint = {});
    // Widgets between the two are laid out side by side.
    void BeginHorizontal();
    void EndHorizontal();

    // The last widget's, window's or scroll view's rect in GUI coordinates.
    Rect lastItemRect() const { return m_lastItem; }
    float defaultFontSize() const;
    bool inFrame() const { return m_inFrame; }

    // What the last GUI step drew, in image pixels (y down); for the renderer.
    struct DrawCommand {
        int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
        std::vector<std::uint32_t> indices;  // into DrawnFrame::vertices
    };
    struct DrawnVertex {
        float x, y, u, v;  // v = 0 is the atlas's bottom row
        Color32 color;
    };
    struct DrawnFrame {
        std::vector<DrawnVertex> vertices;
        std::vector<DrawCommand> commands;
        std::vector<std::uint8_t> atlas;  // RGBA8, row 0 at the top
        int atlasWidth = 0, atlasHeight = 0;
    };
    const DrawnFrame& drawn() const { return *m_drawn; }

private:
    enum class ScopeKind { Window, ScrollView, Horizontal };
    struct Scope {
        ScopeKind kind = ScopeKind::Window;
        int id = 0;
        Rect rect;
        std::optional<Rect> dragArea;
        unsigned scrollKey = 0;
        int styleVars = 0;
        int items = 0;  // widgets placed in a horizontal row so far
    };
    struct Entry {
        std::uint64_t id;
        std::function<void()> draw;
        std::function<bool()> alive;
    };
    struct Drag {
        int window;
        Vector2 grab;  // mouse position in window coordinates when the drag began
    };

    void Step();
    void Require(const char* what) const;
    void BeforeItem();
    void AfterItem();
    void Hint(std::string_view hint);
    void CloseScope();
    void BeginScrollViewAt(int id, std::optional<Vector2> position, Vector2 size, Vector2 scroll, ScrollBars bars);
    ImFont* FontFor(float size, float* scale) const;
    void KeepDrawData();

    Engine& m_engine;
    ImGuiContext* m_context = nullptr;
    std::vector<std::pair<float, ImFont*>> m_fonts;  // nominal size, font; smallest first
    std::shared_ptr<DrawnFrame> m_drawn;
    std::vector<Entry> m_callbacks;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_hook = 0;
    bool m_inFrame = false;
    std::vector<Scope> m_scopes;
    std::optional<Drag> m_drag;
    std::map<unsigned, Vector2> m_reportedScroll;  // by scroll view key, as last reported
    Rect m_lastItem;
};

}  // namespace ardel::engine
