#pragma once
// Full-screen movie playback through the platform's player. The desktop form
// plays nothing: it logs one line and reports false.
#include <string>

#include "engine/base/math.h"

namespace ardel::engine {

class MoviePlayer {
public:
    virtual ~MoviePlayer() = default;
    // controlMode: 0 full, 1 minimal, 2 cancel on input, 3 hidden;
    // scalingMode: 0 none, 1 aspect fit, 2 aspect fill, 3 fill.
    virtual bool Play(const std::string& path, Color bgColor, int controlMode, int scalingMode) = 0;

    static MoviePlayer& Current();
    static void SetCurrent(MoviePlayer* player);  // nullptr: back to the desktop form
};

}  // namespace ardel::engine
