#pragma once

namespace ardel::lua {

// CS.TweenRunner, CS.TweenExtensions, CS.Tween, CS.Tweener, CS.TweenerCore,
// CS.Sequence, CS.TweenParams, CS.EaseFactory, CS.TweenCallback and the
// enumerations (CS.Ease, CS.LoopType, ...); part of RegisterEngineBindings().
void RegisterTweenBindings();

}  // namespace ardel::lua
