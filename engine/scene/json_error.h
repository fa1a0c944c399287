#pragma once
// The message of a JSON library error in the words of the rest of the log:
// "[json.exception.type_error.302] type must be number, but is string"
// reads "number expected, got string".
#include <string>
#include <string_view>

namespace ardel::engine {

inline std::string JsonErrorText(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
        if (const auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    constexpr std::string_view kMust = "type must be ";
    constexpr std::string_view kBut = ", but is ";
    if (what.starts_with(kMust)) {
        if (const auto but = what.find(kBut); but != std::string_view::npos) {
            return std::string(what.substr(kMust.size(), but - kMust.size())) + " expected, got " +
                   std::string(what.substr(but + kBut.size()));
        }
    }
    return std::string(what);
}

}  // namespace ardel::engine
