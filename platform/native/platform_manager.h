#pragma once
// The platform layer's version, through the one instance scripts reach with
// PlatformManager.GetInstance().
#include <cstdint>

#include "core/singleton.h"

namespace ardel {

class PlatformManager : public SingletonBase<PlatformManager> {
public:
    std::int32_t GetVersion() const { return 103; }
};

}  // namespace ardel
