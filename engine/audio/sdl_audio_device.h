#pragma once
// The sound device through SDL2's audio: the mix of each frame is queued to
// the device as it is rendered. Built with SDL2 only (ARDEL_WITH_WINDOW is
// defined when SDL2 is); without it opening is an error that says so.
#include <memory>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/audio/wav_output.h"

namespace ardel::engine {

// True when this build has SDL2's audio.
bool SdlAudioBuiltIn();
// Opens the default device at 48 kHz stereo float; throws AudioOutputError
// (naming SDL's reason) when there is none or the build has no SDL2.
std::unique_ptr<AudioOutput> OpenSdlAudioDevice();

}  // namespace ardel::engine
