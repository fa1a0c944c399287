-- One row of the demo's recycling list: shows the data it is given and
-- turns orange while selected.
local ScrollRow = class("demo.ScrollRow")

local normal = CS.Color(0.184, 0.231, 0.322, 1)
local selected = CS.Color(0.878, 0.541, 0.180, 1)

function ScrollRow:OnInit()
    local obj = self.compObj.sceneObject
    self.label = obj:Find("Label"):GetComponent("Text")
    self.image = obj:GetComponent("Image")
end

function ScrollRow:OnData()
    if self.label then self.label.text = self.compObj.Data.label end
end

function ScrollRow:OnSelectChange(on)
    if self.image then self.image.color = on and selected or normal end
end

return ScrollRow
