#include "engine/audio/sdl_audio_device.h"

#ifdef ARDEL_WITH_WINDOW
#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <mutex>
#endif

namespace ardel::engine {

#ifdef ARDEL_WITH_WINDOW

namespace {

// alsa-lib prints its own errors to stderr ("ALSA lib pcm.c:...: Unknown PCM
// default" on a machine without a sound card) before SDL reports the failure
// in its words. Its error handler is set to one that prints nothing, in the
// library SDL is about to load (kept loaded, so the handler stays).
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa) return;  // no ALSA here: nothing to silence
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsaError);
    });
}

class SdlAudioDevice final : public AudioOutput {
public:
    SdlAudioDevice() {
        SilenceAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            throw AudioOutputError(std::string("no sound device: ") + SDL_GetError());
        }
        SDL_AudioSpec want{};
        want.freq = AudioSystem::kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = AudioSystem::kChannels;
        want.samples = 1024;
        // No changes allowed: SDL converts to what the device takes.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (m_device == 0) {
            std::string why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw AudioOutputError("cannot open the sound device: " + why);
        }
        SDL_PauseAudioDevice(m_device, 0);
    }
    ~SdlAudioDevice() override { Close(); }

    void Write(const float* frames, std::size_t count) override {
        if (m_device == 0) return;
        // Frames run faster than real time with --frames: past this much
        // queued sound the device is behind, and new sound is dropped rather
        // than piling up without end.
        constexpr std::uint32_t kMaxQueued = AudioSystem::kSampleRate * AudioSystem::kChannels * sizeof(float);
        if (SDL_GetQueuedAudioSize(m_device) > kMaxQueued) return;
        SDL_QueueAudio(m_device, frames, static_cast<std::uint32_t>(count * AudioSystem::kChannels * sizeof(float)));
    }

    void Close() override {
        if (m_device == 0) return;
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    SDL_AudioDeviceID m_device = 0;
};

}  // namespace

bool SdlAudioBuiltIn() { return true; }

std::unique_ptr<AudioOutput> OpenSdlAudioDevice() { return std::make_unique<SdlAudioDevice>(); }

#else

bool SdlAudioBuiltIn() { return false; }

std::unique_ptr<AudioOutput> OpenSdlAudioDevice() {
    throw AudioOutputError("the sound device needs SDL2, and this ardel was built without it (Debian: libsdl2-dev, "
                           "then configure again with -DARDEL_WITH_SDL2=ON)");
}

#endif

}  // namespace ardel::engine
