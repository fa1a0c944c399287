/*
 * Writes a small content folder that tests can hand to `ardel run`: an app.json naming the first
 * scene, and that scene as JSON. WriteSignInForm is the entry point and calls SignInField twice,
 * splicing the returned object text into the scene's list of children. Everything is joined as
 * plain text with no escaping, so arguments must already be valid inside a JSON string.
 */
#pragma once
// A sign-in form as a content folder: a name field, a password field and a
// button, centred on any screen. Name (0, +60), Password (0, 0), SignIn
// (0, -60) from the centre; the fields are 300 x 40, the button 140 x 40.
#include <filesystem>
#include <fstream>
#include <string>

namespace ardel_test {

// `extra` lands inside the InputField's fields right after the placeholder entry, so it must be
// empty or start with a comma. The InputField refers to its two children by name, so "Text" and
// "Placeholder" must match in both places.
inline std::string SignInField(const std::string& name, int y, const std::string& placeholder, const std::string& extra) {
    // Stretches a child over its field, less 16 in width: 300 becomes 284.
    const std::string full = R"({"type": "RectNode", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-16, 0]}})";
    return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectNode", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "anchoredPosition": [0, )" +
           std::to_string(y) + R"(], "sizeDelta": [300, 40]}},
      {"type": "Image", "fields": {"color": "#202838"}},
      {"type": "InputField", "fields": {"textComponent": "Text", "placeholder": "Placeholder")" + extra + R"(}}],
     "children": [
      {"name": "Placeholder", "components": [)" + full + R"(,
        {"type": "Text", "fields": {"text": ")" + placeholder + R"(", "fontSize": 20, "alignment": "MiddleLeft", "color": "#6c7a99", "raycastTarget": false}}]},
      {"name": "Text", "components": [)" + full + R"(,
        {"type": "Text", "fields": {"fontSize": 20, "alignment": "MiddleLeft", "color": "#ffffff", "raycastTarget": false}}]}]})";
}

// The directories come first because ofstream does not create them. Files already there are
// overwritten. "firstScene" must match the scene's file name, Main.json. Centres 60 apart and
// heights of 40 leave gaps of 20; on a 360-high screen the Name field is centred at 180 + 60 =
// 240.
inline void WriteSignInForm(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "Scenes");
    std::ofstream(dir / "app.json") << R"({"name": "signin", "firstScene": "Main"})";
    std::ofstream(dir / "Scenes/Main.json") << R"({"objects": [{"name": "Ui", "components": [{"type": "RectNode"}, {"type": "Canvas"}], "children": [
    {"name": "Bg", "components": [{"type": "RectNode", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                                  {"type": "Image", "fields": {"color": "#10141c", "raycastTarget": false}}]},
    )" + SignInField("Name", 60, "your name", "") + ",\n    " +
                                                 SignInField("Password", 0, "password", R"(, "contentType": "Password")") + R"(,
    {"name": "SignIn", "components": [
      {"type": "RectNode", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "anchoredPosition": [0, -60], "sizeDelta": [140, 40]}},
      {"type": "Image", "fields": {"color": "#3d7bd6"}}, {"type": "Button"}],
     "children": [{"name": "Label", "components": [{"type": "RectNode", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "fields": {"text": "Sign in", "fontSize": 20, "alignment": "MiddleCenter", "raycastTarget": false}}]}]}
]}]})";
}

}  // namespace ardel_test
