#pragma once
// Key codes: the keys and mouse buttons the input knows, by number and by
// name ("Space", "A", "Alpha3", "F12", "Mouse0"). Letters and digits keep
// their lower-case ASCII values, so a code read from a character needs no table.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ardel::engine {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    BackQuote = 96,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    KeypadEnter = 271,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    RightCommand = 309,
    LeftCommand = 310,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
};

// Every code with its name, in numeric order (None left out).
const std::vector<std::pair<std::string_view, KeyCode>>& AllKeyCodes();
// Exact names, case-sensitive, as AllKeyCodes lists them.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
// A number that names a known code.
std::optional<KeyCode> KeyCodeFromNumber(long number);
std::string_view KeyCodeName(KeyCode code);

}  // namespace ardel::engine
