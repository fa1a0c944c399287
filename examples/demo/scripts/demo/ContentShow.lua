-- Loads a UI object from the current module's bundle and a text from the
-- built-in resources, and says what it got.
local ContentShow = class("demo.ContentShow")

local Log = CS.Kiv.Log

function ContentShow:Start()
    local res = CS.ResManager.GetInstance()
    local panel = res:LoadUI("ui/welcome", self.compObj.sceneObject)
    if CS.SceneNodeLuaCompExt.isNull(panel) then
        Log.Error("no ui/welcome in the bundles", "ContentShow")
    else
        local text = panel:GetComponent("Text")
        Log.Info("ContentShow", "loaded {0} under {1}: \"{2}\"", { panel.name, panel.parent.name, text and text.text or "" })
    end
    Log.Info("ContentShow", "common bundle says: {0}", { res:Load(CS.ResType.Text, "common").text })
    Log.Info("ContentShow", "built-in text: {0}", { res:LoadText("Texts/welcome") })
    Log.Info("ContentShow", "module {0}, bundles loaded: {1}", { CS.AbLoader.CurrentModule,
        table.concat(CS.AbLoader.GetAllABList(), ", ") })
end

return ContentShow
