-- The demo's GIF view. The demo ships a small animated GIF (gif/spinner.gif)
-- and puts it where a download of its URL is kept, so the view finds it in
-- the persistent data folder first, as it does for any GIF fetched before;
-- the request goes through GifraManager's queue. A LodingGif beside it loops
-- the same picture as the loading indicator's fixed file.
local GifDemo = class("demo.GifDemo")

local Log = CS.Kiv.Log
local URL = "http://demo.invalid/gif/spinner.gif"
local LOADING_FILE = "/5cb8af88b5f04d0192708ee2a3ba7a31.gif"
local STATES = { [0] = "None", "Loading", "Ready", "Playing", "Pause" }

local function copy(from, to)
    local src = io.open(from, "rb")
    if not src then return false end
    local bytes = src:read("*a")
    src:close()
    local dst = io.open(to, "wb")
    if not dst then return false end
    dst:write(bytes)
    dst:close()
    return true
end

function GifDemo:Awake()
    local obj = self.compObj.sceneObject
    self.view = obj:Find("Gif"):GetComponent("GifraImage")
    self.label = obj:Find("Label"):GetComponent("Text")
    local art = CS.Application.contentPath .. "/gif/spinner.gif"
    if not copy(art, self.view:GetLocalFilename(URL)) or
        not copy(art, CS.Application.persistentDataPath .. LOADING_FILE) then
        Log.Waring("cannot place " .. art .. " in the persistent data folder", "GifDemo")
    end
end

function GifDemo:Start()
    local view = self.view
    view:OnLoadedEnd(function()
        Log.Info("GifDemo", "loaded {0}: {1} frames of {2}x{3}", { URL, view.frameCount, view.width, view.height })
    end)
    view:SetGifOrPngFromUrl(URL, true, true)
end

function GifDemo:Update()
    local view = self.view
    local loops = view.loopCount > 0 and tostring(view.loopCount) or "endless"
    self.label.text = string.format("GifraImage\n%s\nframe %d/%d\nloops: %s", STATES[view.nowState] or "?",
        view.m_gifTextureIndex + 1, view.frameCount, loops)
end

return GifDemo
