// ardel api: the script surface as the binder has it. `ardel api list
// [CLASS]` prints classes and their members with Lua-side types; `ardel api
// stubs DIR` writes editor annotations (ardel-api.lua, for the Lua language
// server) and a luacheck configuration of the CS globals (ardel.luacheckrc),
// so a misspelt CS name is caught before the script runs.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/lua_check_config.h"
#include "bridge/binding.h"
#include "engine/base/atomic_file.h"

namespace ardel::app {
namespace {
namespace fs = std::filesystem;
using lua::Callable;
using lua::ClassInfo;
using lua::Overloads;

// An unset resultType becomes "any", so a member without a declared result still prints a type. A
// declared result that is the empty string passes through, and Signature, FunType and
// WriteFunction then leave the result part out.
std::string Result(const Callable& c) { return c.resultType ? c.resultType() : std::string("any"); }

std::string Joined(const std::vector<std::string>& parts, const char* sep = ", ") {
    std::string out;
    // The separator depends on whether the output is still empty, not on the index, so empty
    // leading parts leave no separator behind: "", "a", "b" gives "a, b".
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

// A name for a parameter its declaration leaves unnamed, from its type.
std::string NameFromType(const std::string& type) {
    // The order of the tests matters. A callback returning a list, "fun(): string[]", must match
    // "fun(" before the "[]" test, and "table<string, integer>[]" or "CS.Kiv.Log[]" must become
    // "list" before the table and CS tests see them.
    if (type == "boolean") return "flag";
    if (type == "integer") return "n";
    if (type == "number") return "x";
    if (type == "string") return "text";
    if (type == "function" || type.starts_with("fun(")) return "callback";
    if (type.ends_with("[]")) return "list";
    if (type.starts_with("table")) return "t";
    if (type.starts_with("CS.")) {
        // Only the last segment names the parameter, with its first letter lowered: "CS.Kiv.Log"
        // gives "log". The cast to unsigned char is needed because tolower is undefined for
        // negative char values.
        std::string last = type.substr(type.rfind('.') + 1);
        if (!last.empty()) last[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(last[0])));
        return last;
    }
    return "value";
}

// The parameters of a callback type ("fun(a1: CS.HttpManagerCSResp)") named
// from their types, as unnamed parameters are ("fun(httpManagerCSResp: ...)").
std::string NamedCallbackParams(const std::string& type) {
    // Copies the text through each "fun(", rewrites the parameters up to the matching bracket and
    // carries on behind it. Names in the input are dropped in favour of type-derived ones:
    // "fun(a1: string, a2: string): boolean" becomes "fun(text1: string, text2: string): boolean".
    // Text without "fun(" comes back unchanged.
    std::string out;
    std::size_t i = 0;
    while (i < type.size()) {
        const std::size_t fun = type.find("fun(", i);
        if (fun == std::string::npos) break;
        out += type.substr(i, fun + 4 - i);
        i = fun + 4;
        // Each "aN: TYPE" up to the matching ")".
        std::map<std::string, int> seen;
        std::vector<std::pair<std::string, std::string>> params;
        int depth = 0;
        std::string part;
        for (; i < type.size(); ++i) {
            const char ch = type[i];
            // A comma or closing bracket ends a parameter only at depth 0. In "a1: table<string,
            // integer>, a2: string" the comma inside the angle brackets is at depth 1 and stays
            // part of the first type.
            if (depth == 0 && (ch == ',' || ch == ')')) {
                // An empty part comes from "fun()", which must yield no parameter at all.
                if (!part.empty()) {
                    const auto colon = part.find(": ");
                    std::string t = colon == std::string::npos ? part : part.substr(colon + 2);
                    // The name comes from the raw type, while the type text goes through this
                    // function again, so a callback that takes a callback has its inner parameters
                    // named too. Each level counts its names separately.
                    params.emplace_back(NameFromType(t), NamedCallbackParams(t));
                }
                part.clear();
                if (ch == ')') break;
                continue;
            }
            if (ch == '(' || ch == '<') ++depth;
            if (ch == ')' || ch == '>') --depth;
            if (!(part.empty() && ch == ' ')) part += ch;
        }
        // Names are counted over the whole list before any is written, since the first of two
        // equal names must already carry its number. A name used once stays bare.
        std::map<std::string, int> uses;
        for (const auto& [name, t] : params) ++uses[name];
        for (std::size_t k = 0; k < params.size(); ++k) {
            std::string name = params[k].first;
            if (uses[name] > 1) name += std::to_string(++seen[name]);
            out += (k ? ", " : "") + name + ": " + params[k].second;
        }
        // If the closing bracket was missing, the scan stopped at the end of the text and none is
        // added. The increment below then leaves i one past the end, which is why the tail is
        // copied only after a bounds check; substr would throw there.
        if (i < type.size()) out += ')';
        ++i;
    }
    if (i < type.size()) out += type.substr(i);
    return out;
}

// One call form: its parameters, named, and its result.
struct Form {
    // When variadic is set by FormsOf, this list is empty and the result is "any"; the writers
    // below add the "..." themselves.
    std::vector<lua::ParamDoc> params;
    std::string result;
    bool variadic = false;  // reads the stack itself and declares no form
};

// Returns at least one form in every case, which WriteFunction relies on. Without paramTypes there
// is one form for each declared text, or a single variadic one when none is declared; with
// paramTypes there is exactly one, built from the typed parameters.
std::vector<Form> FormsOf(const Callable& c) {
    std::vector<Form> out;
    if (!c.paramTypes) {
        for (const auto& text : c.forms) {
            Form f;
            f.params = lua::ParseForm(text, &f.result);
            out.push_back(std::move(f));
        }
        if (out.empty()) out.push_back(Form{{}, "any", true});
        return out;
    }
    Form f;
    f.params = lua::ParamsOf(c);
    f.result = Result(c);
    std::map<std::string, int> uses;
    // First pass: fill in missing names and count them all, so that the pass below knows which
    // ones clash. Declared names count as well: a declared "text" beside an unnamed string turns
    // into text1 and text2.
    for (auto& p : f.params) {
        if (p.name.empty()) p.name = NameFromType(p.type);
        ++uses[p.name];
    }
    // Unnamed parameters of one type: text1, text2.
    std::map<std::string, int> seen;
    for (auto& p : f.params) {
        if (uses[p.name] > 1) p.name += std::to_string(++seen[p.name]);
    }
    out.push_back(std::move(f));
    return out;
}

std::string ParamText(const lua::ParamDoc& p) {
    // The optional mark goes on the name, as in "callback?: fun()". A "..." parameter never gets
    // one, even when it is flagged optional.
    return (p.name == "..." ? p.name : p.name + (p.optional ? "?" : "")) + ": " + NamedCallbackParams(p.type);
}

// "(times: integer, callback?: fun()): boolean", or "(...): any" for members
// that read the stack themselves and declare no form.
std::string Signature(const Form& f) {
    std::vector<std::string> named;
    for (const auto& p : f.params) named.push_back(ParamText(p));
    if (f.variadic) named.push_back("...");
    std::string out = "(" + Joined(named) + ")";
    if (!f.result.empty()) out += ": " + f.result;
    return out;
}

std::vector<std::string> Signatures(const Callable& c) {
    std::vector<std::string> out;
    for (const auto& f : FormsOf(c)) out.push_back(Signature(f));
    return out;
}

bool IsEnum(const ClassInfo& c) {
    // Having constants is not enough: a base, the engine flag or a single method, property or
    // constructor makes it an ordinary class. Annotations writes an enum as a table with its
    // values, but gives a class's constants only as number fields.
    return c.methods.empty() && c.statics.empty() && c.properties.empty() && c.staticProperties.empty() &&
           c.constructors.empty() && !c.constants.empty() && !c.engine && !c.base;
}

void ListClass(const ClassInfo& c, std::string& out) {
    out += c.name;
    if (c.base) out += " : " + c.base->name;
    out += "\n";
    for (const auto& k : c.constructors) {
        // A constructor is shown as a call on the class itself, so the signature follows the full
        // name directly: "CS.Kiv.Log(text: string)" for one that takes a string and has an empty
        // result.
        for (const auto& sig : Signatures(*k)) out += "  CS." + c.name + sig + "\n";
    }
    for (const auto& [name, set] : c.statics) {
        for (const auto& k : set) {
            for (const auto& sig : Signatures(*k)) out += "  static " + name + sig + "\n";
        }
    }
    for (const auto& [name, p] : c.staticProperties) {
        // The type is taken from the getter, so a property without one is listed as "any". The
        // absence of a setter is what marks it read-only.
        out += "  static " + name + ": " + (p.get ? Result(*p.get) : "any") + (p.set ? "" : " (read-only)") + "\n";
    }
    for (const auto& [name, v] : c.constants) out += "  const " + name + " = " + std::to_string(static_cast<long long>(v)) + "\n";
    for (const auto& [name, p] : c.properties) {
        out += "  " + name + ": " + (p.get ? Result(*p.get) : "any") + (p.set ? "" : " (read-only)") + "\n";
    }
    for (const auto& [name, set] : c.methods) {
        for (const auto& k : set) {
            for (const auto& sig : Signatures(*k)) out += "  :" + name + sig + "\n";
        }
    }
    for (const auto& [name, set] : c.metamethods) {
        for (const auto& k : set) {
            for (const auto& sig : Signatures(*k)) out += "  operator " + name + sig + "\n";
        }
    }
}

struct ListOptions {
    std::string cls;
};

int RunList(const ListOptions& o) {
    std::string out;
    const auto classes = lua::AllClasses();
    if (o.cls.empty()) {
        for (const ClassInfo* c : classes) {
            // Counts names, so a method with three overloads is one member. Constructors are not
            // part of the count, though ListClass prints them.
            std::size_t members = c->methods.size() + c->statics.size() + c->properties.size() +
                                  c->staticProperties.size() + c->constants.size() + c->metamethods.size();
            out += c->name + (c->base ? " : " + c->base->name : "") + "  (" + std::to_string(members) +
                   (members == 1 ? " member" : " members") + ")\n";
        }
        out += std::to_string(classes.size()) + " classes; ardel api list CLASS shows one, ardel api list NAMESPACE. its classes\n";
    } else {
        // A class by its full name, or every class under a namespace ("Kiv.").
        for (const ClassInfo* c : classes) {
            // The trailing dot is required for a namespace and is part of the compared prefix:
            // "Kiv." matches "Kiv.Log" and "Kiv.A.B" but not "Kivo.Log". Without it only the exact
            // name matches.
            const bool under = o.cls.ends_with(".") && c->name.starts_with(o.cls);
            if (c->name == o.cls || under) {
                ListClass(*c, out);
            }
        }
        // ListClass writes at least the class name, so empty output means that nothing matched.
        if (out.empty()) throw UsageError("no class '" + o.cls + "' is bound (ardel api list shows them)");
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

bool IsIdentifier(const std::string& s) {
    // An empty name or one starting with a digit cannot follow a dot in Lua; FieldName and Access
    // put such names in brackets and quotes instead.
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; });
}

std::string FieldName(const std::string& name) { return IsIdentifier(name) ? name : "[\"" + name + "\"]"; }
std::string Access(const std::string& owner, const std::string& name) {
    return IsIdentifier(name) ? owner + "." + name : owner + "[\"" + name + "\"]";
}
std::string Path(const std::string& fullName) {
    // Each segment is checked on its own: "Kiv.2D.Log" grows from CS to CS.Kiv, then CS.Kiv["2D"],
    // then CS.Kiv["2D"].Log.
    std::string out = "CS";
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = fullName.find('.', start);
        out = Access(out, fullName.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return out;
        start = dot + 1;
    }
}

// "fun(self: X, times: integer, callback?: fun()): R" for an overload line.
std::string FunType(const Form& f, const std::string& self) {
    std::vector<std::string> named;
    // An empty self leaves the parameter out, as constructors and statics need. Methods must name
    // it, because a fun type has no colon form that would imply it.
    if (!self.empty()) named.push_back("self: " + self);
    for (const auto& p : f.params) named.push_back(ParamText(p));
    if (f.variadic) named.push_back("...: any");
    std::string out = "fun(" + Joined(named) + ")";
    if (!f.result.empty()) out += ": " + f.result;
    return out;
}

void WriteFunction(std::string& out, const Overloads& set, const std::string& target, bool member, const std::string& self) {
    // The forms of all overloads go into one flat list. The first becomes the function itself with
    // its param and return lines, the others become overload lines above it. The set must not be
    // empty, or front() below has nothing to refer to.
    std::vector<Form> forms;
    for (const auto& k : set) {
        for (auto& f : FormsOf(*k)) forms.push_back(std::move(f));
    }
    const Form& first = forms.front();
    for (std::size_t i = 1; i < forms.size(); ++i) out += "---@overload " + FunType(forms[i], member ? self : "") + "\n";
    std::vector<std::string> names;
    for (const auto& p : first.params) {
        names.push_back(p.name);
        out += "---@param " + p.name + (p.optional && p.name != "..." ? "?" : "") + " " + NamedCallbackParams(p.type) + "\n";
    }
    if (first.variadic) names.push_back("...");
    if (!first.result.empty()) out += "---@return " + first.result + "\n";
    out += "function " + target + "(" + Joined(names) + ") end\n";
}

std::string Annotations(const std::vector<const ClassInfo*>& classes) {
    std::string out =
        "---@meta\n-- The CS classes of this build of ardel, written by `ardel api stubs` from its bindings.\n"
        "-- Regenerate rather than edit.\n\n---@class CS\nCS = {}\n";
    // Seeding the tables with the empty name keeps a name that begins with a dot from producing a
    // table for an empty namespace.
    std::set<std::string> classNames, tables{""};
    // All names are collected before any namespace is written, because a class can come later in
    // the list than the classes nested under its name.
    for (const ClassInfo* c : classes) classNames.insert(c->name);
    for (const ClassInfo* c : classes) {
        // Namespace tables ("Kiv" of "Kiv.Log") that are no class themselves.
        for (std::size_t dot = c->name.find('.'); dot != std::string::npos; dot = c->name.find('.', dot + 1)) {
            // Prefixes are taken from the shortest up, so for "A.B.C" the table of A is written
            // before that of A.B, which is assigned into it. The insert makes sure each is written
            // once.
            const std::string ns = c->name.substr(0, dot);
            if (!classNames.contains(ns) && tables.insert(ns).second) out += Path(ns) + " = {}\n";
        }
    }
    for (const ClassInfo* c : classes) {
        const std::string type = "CS." + c->name;
        const std::string path = Path(c->name);
        out += "\n";
        if (IsEnum(*c)) {
            out += "---@enum " + type + "\n" + path + " = {\n";
            for (const auto& [name, v] : c->constants) {
                out += "    " + FieldName(name) + " = " + std::to_string(static_cast<long long>(v)) + ",\n";
            }
            out += "}\n";
            continue;
        }
        out += "---@class " + type + (c->base ? " : CS." + c->base->name : "") + "\n";
        for (const auto& k : c->constructors) {
            // Constructors become overloads of the class annotation, which lets the language
            // server type a call such as CS.Kiv.Log(...).
            for (const auto& f : FormsOf(*k)) out += "---@overload " + FunType(f, "") + "\n";
        }
        for (const auto& [name, p] : c->properties) out += "---@field " + FieldName(name) + " " + (p.get ? Result(*p.get) : "any") + "\n";
        for (const auto& [name, p] : c->staticProperties) {
            out += "---@field " + FieldName(name) + " " + (p.get ? Result(*p.get) : "any") + "\n";
        }
        for (const auto& [name, v] : c->constants) out += "---@field " + FieldName(name) + " number\n";
        // Operators whose left operand is the class ("v * 2"; "2 * v" has no annotation form).
        for (const auto& [name, set] : c->metamethods) {
            // The operator annotation has no names for these four metamethods.
            if (name == "__tostring" || name == "__eq" || name == "__lt" || name == "__le") continue;
            for (const auto& k : set) {
                const auto params = k->paramTypes ? k->paramTypes() : std::vector<std::string>{};
                if (params.empty() || params.front() != type) continue;
                // The first parameter is the class itself and is left out; a second one is the
                // right operand. For a class V, "__mul" with CS.V and number returning CS.V gives
                // "---@operator mul(number): CS.V", and "__unm" with one parameter has no
                // brackets. The substr drops the two leading underscores.
                out += "---@operator " + name.substr(2) + (params.size() > 1 ? "(" + params[1] + ")" : "") + ": " +
                       Result(*k) + "\n";
            }
        }
        // The annotation lines above attach to this assignment, so nothing may come between them,
        // and the table must exist before the functions below are defined in it.
        out += path + " = {}\n";
        for (const auto& [name, set] : c->statics) WriteFunction(out, set, Access(path, name), false, type);
        for (const auto& [name, set] : c->methods) {
            WriteFunction(out, set, IsIdentifier(name) ? path + ":" + name : Access(path, name), true, type);
        }
    }
    return out;
}

// read_globals = { CS = { fields = { Kiv = { fields = { Log = { fields = { "Info", ... } } } } } } }
struct Tree {
    std::map<std::string, Tree> children;
    bool open = false;  // fields beyond the ones listed are allowed
};

void WriteTree(std::string& out, const Tree& t, int depth) {
    // Indentation is two spaces a level. A node with neither children nor the open flag comes out
    // as "{ }", which luacheck reads as a known field with no known fields of its own.
    const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    out += "{";
    if (t.open) out += " other_fields = true,";
    if (!t.children.empty()) {
        out += " fields = {\n";
        for (const auto& [name, child] : t.children) {
            out += pad + "  [\"" + name + "\"] = ";
            WriteTree(out, child, depth + 1);
            out += ",\n";
        }
        out += pad + "}";
    }
    out += " }";
}

std::string LuacheckConfig(const std::vector<const ClassInfo*>& classes) {
    Tree cs;
    for (const ClassInfo* c : classes) {
        Tree* node = &cs;
        std::size_t start = 0;
        while (true) {
            const std::size_t dot = c->name.find('.', start);
            // Indexing creates a missing node or reuses the present one, so Kiv.Log and Kiv.Web
            // end up under one Kiv. Taking the address is fine because map nodes stay put when
            // others are added.
            node = &node->children[c->name.substr(start, dot == std::string::npos ? std::string::npos : dot - start)];
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        // What a class table holds: its statics, static properties and constants.
        for (const auto& [name, set] : c->statics) node->children[name];
        for (const auto& [name, p] : c->staticProperties) node->children[name];
        for (const auto& [name, v] : c->constants) node->children[name];
        // A value read from a class table (a static property) is any value:
        // its own fields are not checked.
        for (const auto& [name, p] : c->staticProperties) node->children[name].open = true;
    }
    std::string out =
        "-- luacheck configuration of this build's CS globals, written by `ardel api stubs`.\n"
        "-- luacheck --config ardel.luacheckrc scripts/\n"
        "std = \"luajit\"\n"
        "-- Script component methods take self whether they use it or not.\n"
        "self = false\n"
        "-- The globals the engine calls in the bootstrap module.\n"
        "globals = { \"CSCallLua_NewLuaComponent\", \"CSCallLua_GetCompName\", \"CSCallLua_IsKindOf\" }\n"
        "read_globals = {\n  CS = ";
    // Depth 1 matches the two-space indent of the "CS" line in the header text.
    WriteTree(out, cs, 1);
    out += ",\n}\n";
    return out;
}

}  // namespace

std::string LuacheckConfigWithBootstrap() {
    // The configuration is a Lua chunk, so this second assignment to globals replaces the first
    // one. It therefore has to repeat the three engine names, not just add class.
    return LuacheckConfig(lua::AllClasses()) +
           "-- The bootstrap's globals: class() makes script classes; the engine calls the other three.\n"
           "globals = { \"class\", \"CSCallLua_NewLuaComponent\", \"CSCallLua_GetCompName\", \"CSCallLua_IsKindOf\" }\n";
}

namespace {

void WriteText(const fs::path& file, const std::string& text) {
    std::string error;
    // Turns the reported error text into an exception, so RunStubs stops at the first file that
    // cannot be written and does not print its success line.
    if (!engine::WriteFileAtomically(file, text, &error)) throw std::runtime_error(error);
}

struct StubOptions {
    std::string dir;
};

int RunStubs(const StubOptions& o) {
    std::error_code ec;
    // A folder that already exists is no error here, so the stubs can be written again into the
    // same place.
    fs::create_directories(o.dir, ec);
    if (ec) throw UsageError("cannot create '" + o.dir + "': " + ec.message());
    // Fetched once, so that both files and the printed count describe the same set of classes.
    const auto classes = lua::AllClasses();
    WriteText(fs::path(o.dir) / "ardel-api.lua", Annotations(classes));
    WriteText(fs::path(o.dir) / "ardel.luacheckrc", LuacheckConfig(classes));
    std::printf("%zu classes: %s and %s\n", classes.size(), (fs::path(o.dir) / "ardel-api.lua").c_str(),
                (fs::path(o.dir) / "ardel.luacheckrc").c_str());
    return 0;
}

}  // namespace

std::function<int()> AddApiCommand(CLI::App& cli) {
    auto* api = cli.add_subcommand("api", "The script surface: bound classes, members and their types");
    api->require_subcommand(1);
    // The options live on the heap because the parser stores into them after this function has
    // returned; the returned function shares ownership.
    auto list = std::make_shared<ListOptions>();
    auto* l = api->add_subcommand("list", "Print the bound classes, or one class's members with Lua-side types");
    l->add_option("CLASS", list->cls, "A class's full name (Kiv.Log), or a namespace with its dot (Kiv.)");
    auto stubs = std::make_shared<StubOptions>();
    auto* s = api->add_subcommand("stubs", "Write editor annotations and a luacheck configuration of the CS classes");
    s->add_option("DIR", stubs->dir, "Folder for ardel-api.lua (Lua language server) and ardel.luacheckrc")->required();
    // The subcommand pointers belong to cli, so the returned function must be called while cli is
    // still alive, and after parsing, since parsed() decides which tool runs.
    return [l, s, list, stubs] {
        if (l->parsed()) return RunList(*list);
        if (s->parsed()) return RunStubs(*stubs);
        throw UsageError("give an api tool (ardel api --help lists them)");
    };
}

}  // namespace ardel::app
