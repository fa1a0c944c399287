// CS.Gui: the engine's immediate-mode GUI for scripts.
//
//   local id = CS.Gui.AddCallback(function()
//       rect = CS.Gui.Window(7, "Tools", rect, function()
//           if CS.Gui.Button("Clear", "Empties the list") then ... end
//       end, true)                          -- true: drag by the title strip
//   end)
//   CS.Gui.RemoveCallback(id)
//
// A callback added by a script is dropped when its environment resets (the
// function is held as a callback reference, inert from then on). The
// drawing calls are valid only inside a callback; elsewhere, and with
// numbers that are not finite, they are Lua errors.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/gui_lua.h"
#include "engine/gui/gui.h"
#include "engine/scene/engine.h"

namespace ardel::lua {

namespace {
// An empty tag type: Class<> needs a C++ type to bind under the name Gui, and this one has no
// constructor bound, so scripts use the statics alone.
struct GuiStatics {};

// Looked up per call rather than cached, so the drawing calls and the callback list belong to
// whichever engine is current.
engine::Gui& TheGui() { return engine::Gui::Of(engine::Engine::Current()); }

// Turns absent script arguments into 0 for the engine: a width of 12 without a thumb length gives
// {12, 0}.
engine::GuiScrollBars Bars(std::optional<float> width, std::optional<float> thumb) {
    return {width.value_or(0.0f), thumb.value_or(0.0f)};
}
}  // namespace

// Several names are bound twice and told apart by argument type: the last argument of Window and
// BeginWindow is a drag Rect or a boolean, and the second of BeginScrollView is a Rect or a
// Vector2. Keep the forms distinguishable when adding another.
void RegisterGuiBindings() {
    using engine::Color;
    using engine::Rect;
    using engine::Vector2;
    using Content = std::function<void()>;
    Class<GuiStatics>("Gui")
        .Static("AddCallback",
                [](LuaFunction fn) -> double {
                    // Done before the move below, which empties fn. As a callback reference the
                    // function can be released by its environment, which is what the second lambda
                    // tests for.
                    fn.MakeCallback();
                    // Shared because two lambdas need the same function, one to call it and one to
                    // ask whether it is released; the last of them to go frees it.
                    auto held = std::make_shared<LuaFunction>(std::move(fn));
                    // The GUI gets the call and a test of life together. After an environment
                    // reset released() is true, the test answers false, and the callback can be
                    // dropped without the script calling RemoveCallback.
                    const std::uint64_t id = TheGui().AddCallback([held] { held->Call<void>(); },
                                                                  [held] { return !held->released(); });
                    // Lua numbers are doubles, so the id travels as one and RemoveCallback casts
                    // it back. That function first requires id >= 1, which turns away 0, negatives
                    // and NaN before a cast that could not represent them.
                    return static_cast<double>(id);
                })
        .Params("fn")
        .Static("RemoveCallback",
                [](double id) { return id >= 1 && TheGui().RemoveCallback(static_cast<std::uint64_t>(id)); })
        .Params("id")
        .Static("CallbackCount", [] { return static_cast<double>(TheGui().callbackCount()); })
        .Static("Window",
                [](int id, const std::string& title, const Rect& rect, Content content, std::optional<Rect> drag) {
                    // This form also serves calls that leave drag out, since the optional is then
                    // empty. A nil content arrives as an empty std::function.
                    return TheGui().Window(id, title, rect, content, drag);
                })
        .Params("id, title, rect, content, drag")
        .Static("Window",
                [](int id, const std::string& title, const Rect& rect, Content content, bool draggable) {
                    // true is replaced by the rectangle of the title strip, false by an empty
                    // optional, the same as leaving drag out of the other form.
                    engine::Gui& gui = TheGui();
                    return gui.Window(id, title, rect, content,
                                      draggable ? std::optional<Rect>(gui.TitleStrip()) : std::nullopt);
                })
        .Params("id, title, rect, content, draggable")
        .Static("BeginWindow",
                [](int id, const std::string& title, const Rect& rect, std::optional<Rect> drag) {
                    // Returns nothing to the script; the result comes from the matching EndWindow,
                    // after the contents are drawn.
                    TheGui().BeginWindow(id, title, rect, drag);
                })
        .Params("id, title, rect, drag")
        .Static("BeginWindow",
                [](int id, const std::string& title, const Rect& rect, bool draggable) {
                    // The boolean is translated as in Window, so both ways of opening a window
                    // treat it alike.
                    engine::Gui& gui = TheGui();
                    gui.BeginWindow(id, title, rect, draggable ? std::optional<Rect>(gui.TitleStrip()) : std::nullopt);
                })
        .Params("id, title, rect, draggable")
        .Static("EndWindow", [] { return TheGui().EndWindow(); })
        .Static("TitleStrip", [] { return TheGui().TitleStrip(); })
        .Static("BeginScrollView",
                [](int id, const Rect& rect, Vector2 scroll, std::optional<float> barWidth,
                   std::optional<float> thumbLength) {
                    // The scroll position is passed in by the script and not returned here;
                    // EndScrollView hands back the result.
                    TheGui().BeginScrollView(id, rect, scroll, Bars(barWidth, thumbLength));
                })
        .Params("id, rect, scroll, barWidth, thumbLength")
        .Static("BeginScrollView",
                [](int id, Vector2 size, Vector2 scroll, std::optional<float> barWidth,
                   std::optional<float> thumbLength) {
                    // Takes a size in place of a rectangle, so the script gives no position; the
                    // rest matches the form above.
                    TheGui().BeginScrollView(id, size, scroll, Bars(barWidth, thumbLength));
                })
        .Params("id, size, scroll, barWidth, thumbLength")
        .Static("EndScrollView", [] { return TheGui().EndScrollView(); })
        .Static("Label",
                [](const std::string& text, std::optional<float> fontSize, std::optional<Color> colour) {
                    // An absent font size is sent as 0, while colour stays optional, so the engine
                    // can tell a missing colour from a given one.
                    TheGui().Label(text, fontSize.value_or(0.0f), colour);
                })
        .Params("text, fontSize, colour")
        .Static("Button",
                [](const std::string& text, std::optional<std::string> hint) {
                    // The engine takes a plain string, so an absent hint is passed as an empty
                    // one.
                    return TheGui().Button(text, hint.value_or(std::string()));
                })
        .Params("text, hint")
        .Static("Toggle",
                [](const std::string& text, bool value, std::optional<std::string> hint) {
                    // The script owns the state: it passes the present value on each call and
                    // stores the answer for the next.
                    return TheGui().Toggle(text, value, hint.value_or(std::string()));
                })
        .Params("text, value, hint")
        .Static("BeginHorizontal", [] { TheGui().BeginHorizontal(); })
        .Static("EndHorizontal", [] { TheGui().EndHorizontal(); })
        .Static("LastRect", [] { return TheGui().lastItemRect(); });
}

}  // namespace ardel::lua
