#pragma once
// The CS names a script uses that the bound surface does not have
// (CS.Kiv.Lgo, CS.SceneObject.Fnd), found without running the script: the
// check the generated luacheck configuration makes, for `ardel check`.
#include <string>
#include <string_view>
#include <vector>

namespace ardel::app {

struct UnknownCsName {
    int line;          // 1-based
    std::string name;  // as written, "CS.Kiv.Lgo.Info", up to the unknown part
};

// Every CS.A.B... chain outside comments and strings whose part after a known
// prefix is not a namespace, class, static member or constant of the
// classes bound now. A value read from a static property is any value: what
// follows it is not checked, nor what follows a function.
std::vector<UnknownCsName> UnknownCsNames(std::string_view source);

}  // namespace ardel::app
