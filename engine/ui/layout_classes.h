#pragma once
// Registration of the layout components (layout groups, fitters, the
// author's LayoutElement) with their scene fields; part of
// RegisterEngineClasses().

namespace ardel::engine {

// Idempotent.
void RegisterUiLayoutClasses();

}  // namespace ardel::engine
