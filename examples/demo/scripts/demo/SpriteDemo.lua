-- The scripted sprite animation of the demo: its frames come from the
-- sprite list on the same object, played backwards in a loop.
local SpriteDemo = class("demo.SpriteDemo")

function SpriteDemo:Start()
    local obj = self.compObj.sceneObject
    local atlas = obj:GetComponent("Components.AtlasAsset")
    local anim = obj:GetComponent("SpriteAnimation")
    anim:Init(atlas.sprites)
    anim:PlayReverse()
    CS.Kiv.Log.Info("SpriteDemo", "playing {0} sprites backwards from {1}", { #atlas.sprites, atlas:GetSpriteByName("spin_0").name })
end

return SpriteDemo
