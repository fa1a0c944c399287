-- Logs its lifecycle; says hello once a second of game time.
local Greeter = class("demo.Greeter")

local Log = CS.Kiv.Log

function Greeter:Awake()
    self.frames = 0
    Log.Info("Greeter", "Awake on {0}", { self.compObj.sceneObject.name })
end

function Greeter:OnEnable() Log.Info("enabled", "Greeter") end

function Greeter:Start()
    Log.Info("Start", "Greeter")
    -- a frame task written as a Lua coroutine: numbers are seconds to wait
    self.compObj:YieldAndCallback(function()
        for i = 1, 2 do
            coroutine.yield(1.0)
            Log.Info("Greeter", "hello #{0} at {1:F2} s", { i, CS.Time.time })
        end
    end, function() Log.Info("greetings done", "Greeter") end)
end

function Greeter:Update() self.frames = self.frames + 1 end

function Greeter:OnDisable() Log.Info("Greeter", "disabled after {0} frames", { self.frames }) end

function Greeter:OnDestroy() Log.Info("OnDestroy", "Greeter") end

function Greeter:OnAfterDestroy() Log.Info("OnAfterDestroy", "Greeter") end

return Greeter
