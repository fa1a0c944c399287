/*
 * Turns single numbers and strings into Lua source literals and tells whether a key can stand
 * bare. The functions share no state and depend only on their argument, so the same value gives
 * the same text on every call. Special cases are tested before the general form, and that order
 * matters in each function.
 */
#include "script/lua_table_serializer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ardel::luaserial {

std::string FormatNumber(double value) {
    if (std::isnan(value)) return "0/0";
    if (std::isinf(value)) return value > 0 ? "1/0" : "-1/0";
    // -0.0 == 0 holds, so without this test the integer branch below would print 0 and lose the
    // sign.
    if (value == 0 && std::signbit(value)) return "-0.0";
    char buf[40];
    // The bound keeps the cast to long long defined; whole numbers from 2^63 up go through the
    // loop below.
    if (value == std::floor(value) && std::fabs(value) < 9223372036854775808.0) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
        return buf;
    }
    // 0.1 reads back at 15 digits, 1.0/3 needs 16 and 0.1 + 0.2 needs 17, which is enough for any
    // double.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
}

std::string QuoteString(std::string_view text) {
    const bool longForm = text.find("]]") != std::string_view::npos &&
                          text.find('\r') == std::string_view::npos && text.find('\0') == std::string_view::npos;
    if (longForm) {
        // The fewest '=' whose closing bracket first shows at the end: the
        // text must not hold it, nor end with its beginning ("]=" before "=]").
        std::string close = "]]";
        std::size_t level = 0;
        auto closesEarly = [&] {
            return text.find(close) != std::string_view::npos || text.ends_with(close.substr(0, close.size() - 1));
        };
        // For a]]b level 0 fails and level 1 fits, giving [=[a]]b]=]. The loop ends because each
        // level needs a longer match in a finite text.
        while (closesEarly()) {
            ++level;
            close = "]" + std::string(level, '=') + "]";
        }
        std::string out = "[" + std::string(level, '=') + "[";
        // The first newline after the opening bracket is dropped by the reader.
        if (!text.empty() && text.front() == '\n') out += '\n';
        out.append(text);
        out += close;
        return out;
    }
    std::string out = "\"";
    // Unsigned, so bytes from 128 up are not taken for control characters and pass through
    // unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 32 || c == 127) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\%03d", c);  // three digits: a digit after it stays a digit
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

bool IsIdentifier(std::string_view text) {
    static const char* const reserved[] = {"and",   "break", "do",     "else", "elseif", "end",   "false",
                                           "for",   "function", "goto", "if",  "in",     "local", "nil",
                                           "not",   "or",    "repeat", "return", "then", "true",  "until", "while"};
    // Must precede the read of text[0].
    if (text.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(text[0])) return false;
    for (char c : text) {
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    }
    for (const char* r : reserved) {
        if (text == r) return false;
    }
    return true;
}

}  // namespace ardel::luaserial
