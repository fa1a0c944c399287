/*
 * Translates between key names, key numbers and KeyCode values. One table, built at the first
 * request and shared from then on, answers the lookups in both directions by a linear search.
 * Names for letters, digits and function keys are generated and the others are listed by hand.
 * Because the table holds string views, the generated strings must stay where they are for the
 * life of the program.
 */
#include "engine/input/key_code.h"

#include <algorithm>
#include <string>

namespace ardel::engine {

namespace {

std::vector<std::pair<std::string_view, KeyCode>> BuildTable() {
    // Names of letters, digits and function keys outlive the table: they are
    // kept in static storage below.
    static const std::vector<std::string> generated = [] {
        // The order here, ten digits, 26 letters, twelve function keys, is what the loops below
        // count on when they walk the list with g.
        std::vector<std::string> out;
        for (int i = 0; i <= 9; ++i) out.push_back("Alpha" + std::to_string(i));
        for (char c = 'A'; c <= 'Z'; ++c) out.emplace_back(1, c);
        for (int i = 1; i <= 12; ++i) out.push_back("F" + std::to_string(i));
        return out;
    }();
    std::vector<std::pair<std::string_view, KeyCode>> t = {
        {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},       {"Return", KeyCode::Return},
        {"Escape", KeyCode::Escape},       {"Space", KeyCode::Space},   {"BackQuote", KeyCode::BackQuote}, {"UpArrow", KeyCode::UpArrow},
        {"DownArrow", KeyCode::DownArrow}, {"RightArrow", KeyCode::RightArrow},
        {"LeftArrow", KeyCode::LeftArrow}, {"Mouse0", KeyCode::Mouse0}, {"Mouse1", KeyCode::Mouse1},
        {"Mouse2", KeyCode::Mouse2},       {"Delete", KeyCode::Delete}, {"KeypadEnter", KeyCode::KeypadEnter},
        {"Insert", KeyCode::Insert},       {"Home", KeyCode::Home},     {"End", KeyCode::End},
        {"PageUp", KeyCode::PageUp},       {"PageDown", KeyCode::PageDown},
        {"RightShift", KeyCode::RightShift}, {"LeftShift", KeyCode::LeftShift},
        {"RightControl", KeyCode::RightControl}, {"LeftControl", KeyCode::LeftControl},
        {"RightAlt", KeyCode::RightAlt},   {"LeftAlt", KeyCode::LeftAlt},
        {"RightCommand", KeyCode::RightCommand}, {"LeftCommand", KeyCode::LeftCommand},
    };
    std::size_t g = 0;
    // The numbers follow the enum's runs: "Alpha3" is 48 + 3 = 51, "A" is 97 and "F12" is 282 + 11
    // = 293.
    for (int i = 0; i <= 9; ++i) t.emplace_back(generated[g++], static_cast<KeyCode>(48 + i));
    for (int i = 0; i < 26; ++i) t.emplace_back(generated[g++], static_cast<KeyCode>(97 + i));
    for (int i = 0; i < 12; ++i) t.emplace_back(generated[g++], static_cast<KeyCode>(282 + i));
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return t;
}

}  // namespace

const std::vector<std::pair<std::string_view, KeyCode>>& AllKeyCodes() {
    static const auto table = BuildTable();
    return table;
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const auto& [n, code] : AllKeyCodes()) {
        if (n == name) return code;
    }
    return std::nullopt;
}

std::optional<KeyCode> KeyCodeFromNumber(long number) {
    for (const auto& entry : AllKeyCodes()) {
        if (static_cast<long>(entry.second) == number) return entry.second;
    }
    return std::nullopt;
}

std::string_view KeyCodeName(KeyCode code) {
    for (const auto& [n, c] : AllKeyCodes()) {
        if (c == code) return n;
    }
    // "None" is not in the table, so KeyCodeFromName does not accept it back.
    return "None";
}

}  // namespace ardel::engine
