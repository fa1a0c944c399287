-- Plays the demo's movie (movies/intro.svga.txtpb, compiled by `ardel build`
-- into Resources/Movies/intro.svga) on the player of its object, for ever.
local MovieShow = class("demo.MovieShow")

local Log = CS.Kiv.Log

function MovieShow:Start()
    local player = self.compObj.sceneObject:GetComponent("Svga.SvgaPlayer")
    local bytes = CS.ResManager.GetInstance():LoadBytes("Movies/intro")
    player:LoadSvgaFileData(bytes)
    player:Play(0)
    Log.Info("MovieShow", "playing Movies/intro: {0} frames, {1} layers", { player.TotalFrame, player.layerCount })
end

return MovieShow
