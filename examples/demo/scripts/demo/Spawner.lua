-- Adds a script-bound component at run time, then removes it again.
local Spawner = class("demo.Spawner")

local Log = CS.Kiv.Log
local Ext = CS.SceneNodeLuaCompExt

function Spawner:Start()
    local host = CS.SceneObject("Spawned")
    self.child = Ext.AddComponentLua(host, "demo.Blinker")
    Log.Info("Spawner", "added {0} to {1}", { "demo.Blinker", host.name })
    self.host = host
end

function Spawner:Update()
    if CS.Time.frameCount == 90 then
        self.child:Stop()
        Ext.RemoveComponentLua(self.host, "demo.Blinker")
        Log.Info("removed demo.Blinker", "Spawner")
    end
end

return Spawner
