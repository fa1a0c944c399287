-- The demo's pager: three gradient pages; the indicator follows the page
-- the pager settles on after each drag. The last page holds two buttons
-- with their looks: one to press, one switched off. The first page's name
-- field starts with its label hidden and shows it again at frame 90; the
-- input script then clicks it and types a name.
local PagerDemo = class("demo.PagerDemo")

local Log = CS.Kiv.Log

function PagerDemo:Start()
    local obj = self.compObj.sceneObject
    local indicator = obj:Find("Indicator"):GetComponent("Text")
    local pager = obj:GetComponent("PageView")
    local count = #pager.posList
    pager.OnPageChanged = function(index)
        indicator.text = string.format("Page %d / %d", index + 1, count)
        Log.Info("PagerDemo", "page {0} of {1}", { index + 1, count })
    end
    pager:pageTo(0)

    local content = obj:Find("Content/Page3")
    local press = content:Find("PressButton")
    press:GetComponent("ButtonEffect"):SetLabel("Press")
    press:GetComponent("Button").onClick:AddListener(function() Log.Info("PagerDemo", "button pressed", {}) end)
    local off = content:Find("OffButton"):GetComponent("ButtonEffect")
    off:SetLabel("Off")
    off:SetInteractable(false)

    self.field = obj:Find("Content/Page1/NameField"):GetComponent("UICanHideInputField")
    self.field.text = "ardel"
    self.field.textComponent.text = ""  -- hidden until the field refreshes its label
end

function PagerDemo:Update()
    if CS.Time.frameCount == 90 then
        self.field:DoUpdateLabel()
    end
end

return PagerDemo
