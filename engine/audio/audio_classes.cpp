/*
 * Registers the audio components and their properties with the component registry under fixed
 * names. Most properties map straight to a field or a getter and setter; clip is the exception,
 * since it is a string or null outside and a loaded AudioClip inside, so setting it goes through
 * Resources.
 */
#include "engine/audio/audio_classes.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component_registry.h"

namespace ardel::engine {

using json = nlohmann::json;

void RegisterAudioClasses() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<AudioSource>("AudioSource")
        .Property<json>("clip", [](const AudioSource& s) { return s.clip() ? json(s.clip()->name()) : json(nullptr); },
                        [](AudioSource& s, const json& v) {
                            if (v.is_null()) {
                                s.SetClip(nullptr);
                                return;
                            }
                            if (!v.is_string()) throw std::invalid_argument("clip is an audio resource path or null");
                            auto clip = Resources::Load<AudioClip>(v.get<std::string>(), AssetKind::AudioClip);
                            // Both throws come before SetClip, so a bad value leaves the source
                            // with the clip and position it had.
                            if (!clip) throw std::invalid_argument("no audio resource '" + v.get<std::string>() + "'");
                            s.SetClip(std::move(clip));
                        })
        .Property<float>("volume", [](const AudioSource& s) { return s.volume(); },
                         [](AudioSource& s, float v) { s.SetVolume(v); })
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake);
    // Has no properties of its own here; its volume is static and belongs to the output, not to
    // one component.
    registry.Register<AudioListener>("AudioListener");
}

}  // namespace ardel::engine
