#pragma once
// The persistent host of the Lua environment's maintenance tick, and of the
// full script reset followed by a scene load.
#include <string>

#include "engine/scene/component.h"

namespace ardel {

class CSLuaEnvComponent : public engine::Component {
public:
    static float s_lastGCTime;  // game time of the last tick
    static float gcInterval;    // seconds between ticks

    // Kept for the scripts of the new environment to read.
    std::string param;

    // The component on the persistent object "CSLuaEnvGo", created if needed.
    static CSLuaEnvComponent* Create();

    // At the end of this frame: destroys every script-bound component,
    // restarts the environment, then loads sceneName.
    void ResetLuaEnvAndLoadScene(const std::string& sceneName, const std::string& param);

    void Update() override;
};

}  // namespace ardel
