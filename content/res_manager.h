#pragma once
// The resource manager: the service through which scripts and the framework
// load content by name. Lives on the node "ResManager" under the scene root.
#include <optional>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/object.h"

namespace ardel {

class ResManager : public engine::Component {
public:
    // The service; created (or found) under the scene root while the cached
    // one is empty or destroyed.
    static ResManager* GetInstance();

    // The decrypted source of a script module: the hot-update copy
    // "<data>/upd/LuaScripts/a/b.lua" first, else the built-in resource
    // "LuaScripts/a/b.lua". Absent when the file fails the container check;
    // an error when it is in neither place.
    std::optional<std::string> GetLuaFile(std::string_view resName);
    // GetLuaFile without a leading byte-order mark.
    std::optional<std::string> LoadLua(std::string_view resName);

    // "LuaScripts/" + the name with "." as "/" + ".lua".
    static std::string LuaRelativePath(std::string_view resName);

    void Awake() override;
    void OnDestroy() override;

private:
    static engine::Handle<ResManager> _mInstance;
};

}  // namespace ardel
