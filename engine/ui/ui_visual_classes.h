#pragma once

namespace ardel::engine {

// Registers Image, RawImage, Text and RectMask with their scene
// fields; part of RegisterEngineClasses().
void RegisterUiVisualClasses();

}  // namespace ardel::engine
