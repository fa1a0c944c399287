/*
 * Finds names under CS in Lua source that the bound classes do not provide, by scanning the text.
 * BuildTree turns the class registry into a tree of names, and Code blanks comments and strings in
 * a copy of the source. UnknownCsNames walks that copy and follows each dotted chain from a bare
 * CS down the tree until it ends, leaves what can be checked or meets a missing name. Blanking
 * keeps length and line breaks, so lines counted in the copy hold for the source.
 */
#include "app/cs_names.h"

#include <cctype>
#include <map>
#include <memory>

#include "bridge/binding.h"

namespace ardel::app {
namespace {

// CS as a tree: namespaces and classes hold children; a leaf is a static
// member; an open node (a static property's value) holds anything.
struct Node {
    std::map<std::string, Node, std::less<>> children;
    bool container = false;  // a namespace or a class: its children are all it has
    // Set for static properties; the walk stops here, because the fields of the value are known
    // only at run time.
    bool open = false;
};

Node BuildTree() {
    Node cs;
    cs.container = true;
    for (const lua::ClassInfo* c : lua::AllClasses()) {
        Node* node = &cs;
        std::size_t start = 0;
        while (true) {
            const std::size_t dot = c->name.find('.', start);
            // With no further dot the rest of the name is taken. A class named "A.B" creates or
            // reuses A, then B, both as containers, so classes in one namespace share its node.
            node = &node->children[c->name.substr(start, dot == std::string::npos ? std::string::npos : dot - start)];
            node->container = true;
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        // A class table answers for its bases' statics too.
        for (const lua::ClassInfo* k = c; k; k = k->base) {
            // Indexing alone inserts a plain leaf; a name already present keeps its flags, so a
            // nested class stays a container.
            for (const auto& [name, set] : k->statics) node->children[name];
            for (const auto& [name, v] : k->constants) node->children[name];
            for (const auto& [name, p] : k->staticProperties) node->children[name].open = true;
        }
    }
    return cs;
}

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The level of a long bracket opening at `at` ("[[" 0, "[==[" 2), or -1.
int LongBracket(std::string_view s, std::size_t at) {
    if (at >= s.size() || s[at] != '[') return -1;
    std::size_t i = at + 1;
    while (i < s.size() && s[i] == '=') ++i;
    // For "[==[" at 0, i stops at 3 and the level is 3 - 0 - 1 = 2; a lone "[" as in t[1] gives
    // -1.
    return i < s.size() && s[i] == '[' ? static_cast<int>(i - at - 1) : -1;
}

// The source with comments and string contents blanked (line breaks kept).
std::string Code(std::string_view s) {
    std::string out(s);
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k) {
            if (out[k] != '\n') out[k] = ' ';
        }
    };
    const auto closeLong = [&](std::size_t from, int level) {
        const std::string close = "]" + std::string(static_cast<std::size_t>(level), '=') + "]";
        const auto end = s.find(close, from);
        return end == std::string_view::npos ? s.size() : end + close.size();
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "--") == 0) {
            if (int level = LongBracket(s, i + 2); level >= 0) {
                const auto end = closeLong(i + 2, level);
                blank(i, end);
                i = end;
            } else {
                auto end = s.find('\n', i);
                if (end == std::string_view::npos) end = s.size();
                blank(i, end);
                i = end;
            }
        } else if (s[i] == '"' || s[i] == '\'') {
            const char quote = s[i];
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != quote && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            // The scan stops at the quote or at a bare line break, which blank keeps, so an
            // unclosed string ends with its line. A backslash at the very end can push k past the
            // text; blank stops at the size and the outer loop then ends.
            blank(i, k + 1);
            i = k + 1;
        } else if (int level = LongBracket(s, i); level >= 0) {
            const auto end = closeLong(i, level);
            blank(i, end);
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace

std::vector<UnknownCsName> UnknownCsNames(std::string_view source) {
    // Built on the first call and kept, so classes registered later are not in it.
    static const Node cs = BuildTree();
    const std::string code = Code(source);
    std::vector<UnknownCsName> found;
    int line = 1;
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (!IsNameStart(c)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < code.size() && IsNameChar(code[end])) ++end;
        // "CS" as a name of its own, not a field (x.CS) or a method (x:CS).
        std::size_t before = i;
        while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t')) --before;
        const bool field = before > 0 && (code[before - 1] == '.' || code[before - 1] == ':');
        if (field || std::string_view(code).substr(i, end - i) != "CS") {
            i = end;
            continue;
        }
        const Node* node = &cs;
        std::string written = "CS";
        std::size_t k = end;
        while (node && !node->open) {
            std::size_t dot = k;
            while (dot < code.size() && (code[dot] == ' ' || code[dot] == '\t')) ++dot;
            // Two dots are Lua's concatenation, not a field access, so CS.A..x ends the chain at
            // A.
            if (dot >= code.size() || code[dot] != '.' || (dot + 1 < code.size() && code[dot + 1] == '.')) break;
            std::size_t start = dot + 1;
            while (start < code.size() && (code[start] == ' ' || code[start] == '\t')) ++start;
            std::size_t stop = start;
            while (stop < code.size() && IsNameChar(code[stop])) ++stop;
            if (stop == start) break;
            const std::string part = code.substr(start, stop - start);
            written += "." + part;
            k = stop;
            if (!node->container) break;  // a member's own fields are not checked
            auto it = node->children.find(part);
            if (it == node->children.end()) {
                // For CS.Kiv.Lgo.Info with Kiv known and Lgo not, this records "CS.Kiv.Lgo" and
                // stops, giving one report per chain.
                found.push_back({line, written});
                break;
            }
            node = &it->second;
        }
        // Only spaces and tabs are skipped inside a chain, so no line break is passed over here
        // and line stays right.
        i = k;
    }
    return found;
}

}  // namespace ardel::app
