-- The demo's recycling list: 10,000 data items shown by eight item objects.
-- Each item's script (demo.ScrollRow) shows its index and lights up when
-- selected; the line under the list names the selection.
local ScrollListDemo = class("demo.ScrollListDemo")

local Log = CS.Kiv.Log

function ScrollListDemo:Start()
    local root = self.compObj.sceneObject
    local list = root:Find("ListView/Rows"):GetComponent("Components.ScrollList")
    local status = root:Find("Selected"):GetComponent("Text")
    list.OnChange:AddListener(function(index)
        status.text = index >= 0 and ("Selected: #" .. index) or "Selected: none"
        Log.Info("ScrollListDemo", "selected {0}", { index })
    end)
    list.ViewRowOrCol = 7  -- rows the view shows; one more row is kept for recycling
    list.ItemRender = CS.ResManager.GetInstance():Load(CS.ResType.SceneTemplate, "ui/ScrollRow")
    local data = {}
    for i = 1, 10000 do data[i] = { label = "Item #" .. (i - 1) } end
    list.DataProvider = data
end

return ScrollListDemo
