-- The demo's UI panel: counts clicks on its button and shows which option
-- of the scrolling list is on. Built in Scenes/Main.json; driven by hand in
-- the window, or by examples/demo/input/click.json.
local UiDemo = class("demo.UiDemo")

local Log = CS.Kiv.Log

function UiDemo:Awake()
    self.clicks = 0
    self.selected = "none"
end

function UiDemo:Start()
    local panel = self.compObj.sceneObject
    self.status = panel:Find("Status"):GetComponent("Text")
    local button = panel:Find("Button"):GetComponent("Button")
    button.onClick:AddListener(function()
        self.clicks = self.clicks + 1
        Log.Info("UiDemo", "button clicked ({0})", { self.clicks })
        self:Show()
    end)
    local content = panel:Find("Scroll/Viewport/Content")
    for i = 0, content.childCount - 1 do
        local option = content:GetChild(i)
        local toggle = option:GetComponent("Toggle")
        toggle.onValueChanged:AddListener(function(on)
            if on then
                self.selected = option.name
                Log.Info("UiDemo", "{0} is on", { option.name })
                self:Show()
            end
        end)
    end
    local scroll = panel:Find("Scroll"):GetComponent("ScrollView")
    scroll.onValueChanged:AddListener(function(pos) self.scrolled = pos.y end)
    self:Show()
end

function UiDemo:Show()
    self.status.text = string.format("Clicks: %d   Selected: %s", self.clicks, self.selected)
end

return UiDemo
