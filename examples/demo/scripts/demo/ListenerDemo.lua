-- The listeners corner of the demo: a square that follows drags (Kiv.UIDrap)
-- and counts clicks (Kiv.UIEventListener), and, during frames 140..165, a
-- guide mask over the panel's "Press me" button: presses elsewhere on the
-- panel are swallowed, presses on the button go through.
-- Driven by examples/demo/input/click.json.
local ListenerDemo = class("demo.ListenerDemo")

local Log = CS.Kiv.Log
local MASK_FROM, MASK_TO = 140, 165

function ListenerDemo:Start()
    local root = self.compObj.sceneObject
    self.root = root
    self.clicks, self.blocked, self.passed, self.drags = 0, 0, 0, 0
    self.status = root:FindComp("Status", CS.Text)
    self.item = root:FindGO("Item")
    local image = self.item:GetComponent("Image")

    -- Extension operations called as methods of scene objects.
    local listener = root:GetUIListener("Item", "square")
    listener.onStringClick = function(go, name)
        self.clicks = self.clicks + 1
        Log.Info("ListenerDemo", "{0} clicked ({1})", { name, self.clicks })
        self:Show()
    end
    listener.onDown = function() image.color = CS.Color(1, 0.8, 0.3, 1) end
    listener.onUp = function() image.color = CS.Color(0.88, 0.63, 0.19, 1) end

    local drap = self.item:AddComponent("Kiv.UIDrap")
    local frame = root.transform.rect
    drap:DragCall(function(eventData, rect)
        -- Follow the pointer, kept inside the corner's frame.
        local node = self.item.transform
        local p, d = node.anchoredPosition, eventData.delta
        local x = math.max(0, math.min(frame.width - rect.width, p.x + d.x))
        local y = math.max(0, math.min(frame.height - rect.height, p.y + d.y))
        node.anchoredPosition = CS.Vector2(x, y)
    end)
    drap:EndDragCall(function()
        self.drags = self.drags + 1
        self:Show()
    end)

    self.maskObject = root:FindGO("GuideMask")
    local mask = root:FindComp("GuideMask", CS.GuideHighlightMask)
    mask:OnClickCallback(function(blocked)
        -- Told on every hit test; only presses are counted.
        if not CS.Input.GetMouseButtonDown(0) then return end
        if blocked then self.blocked = self.blocked + 1 else self.passed = self.passed + 1 end
        Log.Info("ListenerDemo", "guide mask: press {0}", { blocked and "swallowed" or "let through" })
        self:Show()
    end)
    if root:FindComp("", "demo.ListenerDemo") == self then
        Log.Info("found its own script instance by name", "ListenerDemo")
    end
    self:Show()
end

function ListenerDemo:Update()
    local frame = CS.Time.frameCount
    if frame == MASK_FROM then
        self.maskObject:SetActive(true)
    elseif frame == MASK_TO + 1 then
        self.maskObject:SetActive(false)
    end
end

function ListenerDemo:Show()
    self.status.text = string.format("clicks %d  drags %d  blocked %d  passed %d",
        self.clicks, self.drags, self.blocked, self.passed)
end

return ListenerDemo
