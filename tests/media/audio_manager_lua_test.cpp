// Scripts reach the audio classes: the manager's properties and Play forms
// (overloads by count and types), slots as AudioSource userdata, the
// sources' own members and the listener's global volume.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bridge/lua_env.h"
#include "engine/audio/audio_system.h"
#include "tests/content/content_fixture.h"
#include "tests/media/audio_wav.h"

namespace ardel {
namespace {

// Runs Lua chunks against the audio classes and compares the one string each chunk returns, so
// every value crosses the binding in both directions. The constructor puts two constant-level WAV
// files into the content folder before a script can ask for them. The chunks of a test share one
// Lua environment: the first leaves `audio` as a global that the later ones use. Engine ticks
// between chunks move playback on.
class AudioManagerLuaTest : public ardel::testing::ContentFixture {
public:
    AudioManagerLuaTest() {
        engine.CreateObject("Ardel");
        // Two seconds of theme outlast the 0.2 s ticked below, so its time is read before a wrap;
        // click's 0.1 s is the slot length expected later.
        Put(dir / "content/Resources/Music/theme.wav", audiotest::ConstantWav(0.25f, 2));
        Put(dir / "content/Resources/Sound/click.wav", audiotest::ConstantWav(0.5f, 0.1));
    }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    lua::LuaEnv env;
};

TEST_F(AudioManagerLuaTest, ManagerSourcesAndListenerFromScripts) {
    EXPECT_EQ(Run(R"(
        audio = CS.Kiv.AudioManager.GetInstance()
        local same = CS.Kiv.AudioManager.GetInstance() == audio
        audio.MusicVolume = 0.5
        audio:PlayBackground("Music/theme", 1, 0)
        local bg = audio.backgroundSource
        return tostring(same) .. " " .. bg.clip.name .. " " .. bg.volume .. " " .. tostring(bg.loop) .. " " ..
               tostring(bg.isPlaying) .. " " .. tostring(audio.Music) .. " " .. tostring(audio.Mute)
    )"),
              "true theme 0.5 true true true false");
    // Ten ticks bring the background source to the 0.20 s that the next chunk reads.
    for (int i = 0; i < 10; ++i) engine.Tick();
    // A fractional slot number stops nothing, so the length still reads 0.1 until StopBySlot(0);
    // slot 7 gives -1. The Play calls after it add no slot, hence the count of 1.
    EXPECT_EQ(Run(R"(
        local t = string.format("%.2f", audio.backgroundSource.time)
        local slot = audio:PlayInSlot("Sound/click", false, 1)
        local len = string.format("%.1f", audio:GetSlotAudioLength(0))
        audio:StopBySlot(0.5)    -- no such slot
        local still = string.format("%.1f", audio:GetSlotAudioLength(0))
        audio:StopBySlot(0)
        local missing = audio:GetSlotAudioLength(7)
        audio:Play("Sound/click", 1)
        audio:Play("Sound/click", 1, 1)
        audio:Play("Sound/clicq", 9, slot, 1)
        audio:StopBackground("soon")  -- not a number: at once
        return t .. " " .. len .. " " .. still .. " " .. missing .. " " .. tostring(audio.backgroundSource.clip == nil) ..
               " " .. audio.slotCount .. " " .. tostring(slot == audio:GetSlotSource(0))
    )"),
              "0.20 0.1 0.1 -1 true 1 true");
    // Mute shows up as listener volume 0 and its end as 1. The volume of 3 reads back as 1. No
    // Play is called on src, so the one-shot alone makes isPlaying true.
    EXPECT_EQ(Run(R"(
        audio.Mute = true
        local muted = CS.AudioListener.volume
        audio.Mute = false
        local o = CS.SceneObject("speaker")
        local src = o:AddComponent("AudioSource")
        src.volume = 3
        src.clip = audio:GetSlotSource(0).clip
        src:PlayOneShot(CS.ResManager.GetInstance():Load(CS.ResType.Audio, "Sound/click"), 0.5)
        local v = src.volume
        local playing = src.isPlaying
        src:Stop()
        return muted .. " " .. CS.AudioListener.volume .. " " .. v .. " " .. tostring(playing) .. " " .. tostring(src.isPlaying)
    )"),
              "0 1 1 true false");
    // Exceptions thrown by the manager must reach the C++ caller as LuaError.
    EXPECT_THROW(Run(R"(audio:RandomAudioClip("", 3))"), lua::LuaError);
    EXPECT_THROW(Run(R"(audio:PlayOneShotByUrl("ftp://x/y.ogg", 1))"), lua::LuaError);
}

}  // namespace
}  // namespace ardel
