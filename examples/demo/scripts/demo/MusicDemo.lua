-- Background music through the audio manager: the first theme at once, then
-- a cross-fade of one and a half seconds to the second (hear it in run-demo's
-- build/demo-audio.wav).
local MusicDemo = class("demo.MusicDemo")

local Log = CS.Kiv.Log

function MusicDemo:Start()
    local audio = CS.Kiv.AudioManager.GetInstance()
    audio:PlayBackground("Music/theme_a", 0.8, 0)
    self.compObj:YieldAndCallback(0.5, function()
        audio:PlayBackground("Music/theme_b", 0.8, 1.5)
        Log.Info("MusicDemo", "cross-fade to {0}", { "theme_b" })
    end)
end

return MusicDemo
