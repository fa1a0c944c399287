#pragma once
#include <optional>
#include <string>

#include "engine/anim/animation.h"

namespace ardel::lua {

// Binds the engine classes scripts use; part of ardel::RegisterClasses().
void RegisterEngineBindings();

// A legacy animation state as scripts hold it: looked up on each access, so
// it never outlives its animation.
struct AnimationStateRef {
    engine::Handle<engine::Animation> animation;
    std::string name;
    static std::optional<AnimationStateRef> Of(engine::Animation* ani, const std::string& name);
    engine::AnimationState& Get() const;
};

}  // namespace ardel::lua
