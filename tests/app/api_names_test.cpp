// Every parameter of the script surface has a name written where the member
// is bound, so `ardel api list` and the editor stubs say what an argument
// means ("name: string, volume: number"), not only its type ("text: string,
// x: number"). A member bound later without .Params shows up here by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/binding.h"
#include "script/register.h"

namespace {

using ardel::lua::ClassInfo;
using ardel::lua::Overloads;

// "Kiv.AudioManager:Play(string, number)" for each typed overload with a
// parameter the binding leaves unnamed. Members that read the Lua stack
// themselves have no typed parameters (their forms carry the names).
void Unnamed(const ClassInfo& c, const char* sep, const std::string& member, const Overloads& set,
             std::vector<std::string>& out) {
    for (const auto& k : set) {
        bool unnamed = false;
        std::string types;
        for (const auto& p : ardel::lua::ParamsOf(*k)) {
            unnamed = unnamed || p.name.empty();
            types += (types.empty() ? "" : ", ") + p.type;
        }
        if (unnamed) out.push_back(c.name + sep + member + "(" + types + ")");
    }
}

// The unnamed members of one class.
std::vector<std::string> UnnamedMembers(const ClassInfo& c) {
    std::vector<std::string> out;
    Unnamed(c, ".new", "", c.constructors, out);
    for (const auto& [name, set] : c.statics) Unnamed(c, ".", name, set, out);
    for (const auto& [name, set] : c.methods) Unnamed(c, ":", name, set, out);
    // Operators (__add, __eq...) are listed by their operand types only, and
    // a property setter takes the one value the property names.
    return out;
}

TEST(ApiNames, EveryBoundParameterHasAWrittenName) {
    ardel::RegisterClasses();
    std::vector<std::string> unnamed;
    std::size_t members = 0;
    for (const ClassInfo* c : ardel::lua::AllClasses()) {
        members += c->constructors.size() + c->statics.size() + c->methods.size();
        for (auto& u : UnnamedMembers(*c)) unnamed.push_back(std::move(u));
    }
    // The walk stands on the registry: an empty one would pass it.
    ASSERT_GT(members, 500u) << "the classes are not registered";
    std::string list;
    for (const auto& u : unnamed) list += "\n  " + u;
    EXPECT_TRUE(unnamed.empty()) << "members with unnamed parameters: " << unnamed.size() << "; add .Params(\"...\") "
                                 << "after their bindings:" << list;
}

}  // namespace
