-- A component added from script; toggles a flag every half second.
local Blinker = class("demo.Blinker")

local Log = CS.Kiv.Log

function Blinker:Awake() self.on = false end

function Blinker:Start()
    local function blink()
        self.on = not self.on
        Log.Info("Blinker", "blink {0}", { self.on })
        self.compObj:YieldAndCallback(0.5, blink)
    end
    self.compObj:YieldAndCallback(0.5, blink)
end

function Blinker:OnDestroy() Log.Info("Blinker destroyed", "Blinker") end

return Blinker
