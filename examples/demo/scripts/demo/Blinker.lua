-- A component added from script; toggles a flag every half second.
local Blinker = class("demo.Blinker")

local Log = CS.Kiv.Log

function Blinker:Awake() self.on = false end

function Blinker:Start()
    local function blink()
        -- Once stopped, the next callback ends the blinking instead of starting another.
        if self.stopped then return end
        self.on = not self.on
        Log.Info("Blinker", "blink {0}", { self.on })
        self.compObj:YieldAndCallback(0.5, blink)
    end
    self.compObj:YieldAndCallback(0.5, blink)
end

-- Called before the component is removed: its removal takes effect at the end
-- of the frame, and a callback due in that frame must not start a new one.
function Blinker:Stop() self.stopped = true end

function Blinker:OnDestroy() Log.Info("Blinker destroyed", "Blinker") end

return Blinker
