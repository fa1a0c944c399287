/*
 * Plays clips by adding them to a stereo buffer and moving their positions along. Components
 * register with the AudioSystem in Awake and leave it in OnDestroy; between the two, MixInto
 * advances the main clip and the one-shots block by block. Play, Pause, SetClip and Stop only
 * change flags and the position, which the next MixInto acts on. Positions are counted in the
 * clip's own frames as doubles, so a clip at another rate can stand between two frames.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/audio_system.h"
#include "engine/scene/engine.h"

namespace ardel::engine {

namespace {
float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; }  // NaN gives 0
}  // namespace

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

void AudioSource::Awake() {
    AudioSystem::Of(engine()).Add(*this);
    if (playOnAwake) Play();
}

void AudioSource::OnDestroy() {
    // Looks the system up and accepts that there may be none, in which case there is nothing to
    // leave.
    if (auto* system = engine().FindService<AudioSystem>()) system->Remove(*this);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    m_clip = std::move(clip);
    m_playing = false;
    m_pos = 0;
    // Nothing of the old clip is left to resume: the resume starts the new one.
    if (m_paused) m_startOnResume = true;
}

void AudioSource::SetVolume(float volume) { m_volume = Clamp01(volume); }

void AudioSource::Play() {
    // A plain resume only lifts the pause and keeps the position. When a clip was set during the
    // pause, the exchange clears that flag and control falls through to start the new clip from 0.
    if (m_paused) {
        m_paused = false;
        if (!std::exchange(m_startOnResume, false)) return;
    }
    m_pos = 0;
    // With no clip or an empty one the source stays stopped, though the position is reset all the
    // same.
    m_playing = m_clip && m_clip->samples() > 0;
}

void AudioSource::Pause() {
    // Pausing an idle source does nothing, so a later Play starts the clip from the beginning and
    // isn't taken for a resume.
    if (isPlaying()) m_paused = true;
}

void AudioSource::UnPause() {
    // Play does the work here because it both lifts the pause and starts the clip that was set
    // meanwhile.
    if (m_paused && m_startOnResume) {
        Play();
        return;
    }
    m_paused = false;
}

void AudioSource::Stop() {
    m_playing = false;
    m_paused = false;
    m_startOnResume = false;
    m_pos = 0;
    m_oneShots.clear();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip || clip->samples() == 0) return;
    // A negative or non-finite scale becomes 0, yet the voice is still queued and counts as
    // playing for its full length. Scales above 1 are kept and amplify.
    m_oneShots.push_back(Voice{std::move(clip), 0, std::max(0.0f, std::isfinite(volumeScale) ? volumeScale : 0.0f)});
}

bool AudioSource::isPlaying() const { return !m_paused && (m_playing || !m_oneShots.empty()); }

float AudioSource::time() const {
    return m_clip && m_clip->frequency() > 0 ? static_cast<float>(m_pos / m_clip->frequency()) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    if (!m_clip || m_clip->frequency() <= 0) return;
    const double frames = static_cast<double>(m_clip->samples());
    double pos = std::isfinite(seconds) ? static_cast<double>(seconds) * m_clip->frequency() : 0.0;
    // The end itself is allowed: the next mix then finds the clip finished or, when looping, wraps
    // it to the start.
    m_pos = std::clamp(pos, 0.0, frames);
}

// Where mixing `frames` frames would leave the position, without reading a
// sample: the same positions and ends as MixClip, a few steps a loop.
bool AudioSource::AdvanceClip(std::size_t len, int frequency, double& vpos, bool looping, std::size_t frames) {
    if (frequency == AudioSystem::kSampleRate) {
        auto pos = static_cast<std::size_t>(vpos);
        std::size_t i = 0;
        while (i < frames) {
            // Tested before each run, so a clip that ends exactly with the block still returns
            // true, with the position at len; the following call reports the end.
            if (pos >= len) {
                if (!looping) {
                    vpos = 0;
                    return false;
                }
                pos = 0;
            }
            const std::size_t n = std::min(frames - i, len - pos);
            pos += n;
            i += n;
        }
        vpos = static_cast<double>(pos);
        return true;
    }
    const double step = static_cast<double>(frequency) / AudioSystem::kSampleRate;
    const double end = static_cast<double>(len);
    constexpr double kSlack = 1e-7;
    double start = vpos;
    std::size_t k0 = 0;
    auto at = [&](std::size_t i) { return start + static_cast<double>(i - k0) * step; };
    for (;;) {
        // The first frame MixClip's test would find at or past the end.
        const double need = std::clamp((end - kSlack - start) / step, 0.0, static_cast<double>(frames));
        // The division only estimates the frame; the two loops below settle it with the same
        // comparison MixClip makes, so rounding can't move the end by a frame. From 0 with end 10
        // and step 0.5, the end is found at frame 20.
        std::size_t i = k0 + static_cast<std::size_t>(std::ceil(need));
        while (i > k0 && at(i - 1) >= end - kSlack) --i;
        while (i < frames && at(i) < end - kSlack) ++i;
        if (i >= frames) break;
        if (!looping) {
            vpos = 0;
            return false;
        }
        // Carries the overshoot into the next round so that looping doesn't drift: with end 10 and
        // step 0.75, frame 14 would be at 10.5 and goes on at 0.5. The fmod covers steps longer
        // than the clip: end 2 and step 5 overshoot by 3, which becomes 1.
        double pos = std::max(0.0, at(i) - end);
        if (pos >= end) pos = std::fmod(pos, end);
        start = pos;
        k0 = i;
    }
    vpos = start + static_cast<double>(frames - k0) * step;
    return true;
}

// Adds to out and never clears it, so several voices can share one buffer. Samples are interleaved
// by channel, and the position is written back on return, as 0 when a clip that doesn't loop has
// ended.
bool AudioSource::MixClip(const AudioClip& clip, double& vpos, bool looping, float* out, std::size_t frames,
                          float gain) {
    const auto& data = clip.GetData();
    const std::size_t len = clip.samples();
    const int ch = clip.channels();
    // False makes the caller drop the voice. The test must stay ahead of AdvanceClip, which relies
    // on a length above 0 to make progress.
    if (len == 0 || ch <= 0 || clip.frequency() <= 0) return false;
    const std::size_t right = ch > 1 ? 1 : 0;  // mono is heard on both sides; past two channels, the first two
    std::size_t i = 0;
    if (!out) return AdvanceClip(len, clip.frequency(), vpos, looping, frames);
    if (clip.frequency() == AudioSystem::kSampleRate) {
        // Same rate: whole frames, straight copies with a gain.
        auto pos = static_cast<std::size_t>(vpos);
        while (i < frames) {
            if (pos >= len) {
                if (!looping) {
                    vpos = 0;
                    return false;
                }
                pos = 0;
            }
            // Runs up to the nearer of block end and clip end: at 90 of 100 frames, a 64-frame
            // block takes 10 and, when looping, 54 more from the start.
            const std::size_t n = std::min(frames - i, len - pos);
            const float* src = data.data() + pos * static_cast<std::size_t>(ch);
            float* dst = out + i * 2;
            // Stereo data is laid out like the output, so one flat loop does; other channel counts
            // need the stride below.
            if (ch == 2) {
                for (std::size_t k = 0; k < n * 2; ++k) dst[k] += src[k] * gain;
            } else {
                for (std::size_t k = 0; k < n; ++k) {
                    const float* s = src + k * static_cast<std::size_t>(ch);
                    dst[2 * k] += s[0] * gain;
                    dst[2 * k + 1] += s[right] * gain;
                }
            }
            pos += n;
            i += n;
        }
        vpos = static_cast<double>(pos);
        return true;
    }
    // Another rate: linear interpolation between neighbouring frames. The
    // position is the block's start plus a multiple of the step (not a running
    // sum), with a little slack at the end, so a clip ends on the frame its
    // length says.
    const double step = static_cast<double>(clip.frequency()) / AudioSystem::kSampleRate;
    const double end = static_cast<double>(len);
    constexpr double kSlack = 1e-7;
    double start = vpos;
    std::size_t k0 = 0;
    for (; i < frames; ++i) {
        double pos = start + static_cast<double>(i - k0) * step;
        if (pos >= end - kSlack) {
            if (!looping) {
                vpos = 0;
                return false;
            }
            // The slack lets pos be a hair below end, which would give a negative position without
            // the max.
            pos = std::max(0.0, pos - end);
            if (pos >= end) pos = std::fmod(pos, end);
            start = pos;
            k0 = i;
        }
        const auto i0 = static_cast<std::size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(i0));
        std::size_t i1 = i0 + 1;
        // The last frame has no right-hand neighbour: a loop blends into frame 0 so the seam is
        // smooth, while a single play holds the last frame.
        if (i1 >= len) i1 = looping ? 0 : i0;
        const float* a = data.data() + i0 * static_cast<std::size_t>(ch);
        const float* b = data.data() + i1 * static_cast<std::size_t>(ch);
        // At position 3.25 the result is three quarters of frame 3 and one quarter of frame 4.
        out[2 * i] += (a[0] + (b[0] - a[0]) * frac) * gain;
        out[2 * i + 1] += (a[right] + (b[right] - a[right]) * frac) * gain;
    }
    vpos = start + static_cast<double>(frames - k0) * step;
    return true;
}

void AudioSource::MixInto(float* out, std::size_t frames, float gain) {
    if (m_paused) return;
    // Muting only sets the gain to 0; the clip and the one-shots still advance and end on time.
    const float g = mute ? 0.0f : gain * m_volume;
    if (m_playing && m_clip) {
        m_playing = MixClip(*m_clip, m_pos, loop, out, frames, g);
    } else {
        m_playing = false;
    }
    // k moves on only when the voice stays, because erasing shifts the next voice into the same
    // slot.
    for (std::size_t k = 0; k < m_oneShots.size();) {
        Voice& v = m_oneShots[k];
        // One-shots ignore the loop flag. Their gain includes the source's current volume, so
        // SetVolume also affects those already sounding.
        if (MixClip(*v.clip, v.pos, false, out, frames, g * v.scale)) {
            ++k;
        } else {
            m_oneShots.erase(m_oneShots.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
}

float AudioListener::volume() {
    auto* e = Engine::CurrentOrNull();
    return e ? AudioSystem::Of(*e).volume() : 1.0f;
}

void AudioListener::Awake() { AudioSystem::Of(engine()).Add(*this); }

void AudioListener::OnDestroy() {
    if (auto* system = engine().FindService<AudioSystem>()) system->Remove(*this);
}

void AudioListener::SetVolume(float volume) { AudioSystem::Of(Engine::Current()).SetVolume(volume); }

}  // namespace ardel::engine
