-- The tween strip under the panel: a button that shrinks while pressed
-- (UIButtonScale) and, on each click, fills or empties a bar with a
-- sequence of a size tween joined by a colour tween.
local TweenDemo = class("demo.TweenDemo")

local Log = CS.Kiv.Log
local Tweens = CS.TweenExtensions

local FULL = 390
local FILLED = CS.Color(0.31, 0.84, 0.48, 1)
local EMPTY = CS.Color(0.84, 0.35, 0.24, 1)

function TweenDemo:Awake() self.full = false end

function TweenDemo:Start()
    local root = self.compObj.sceneObject
    local bar = root:Find("Track/Bar")
    self.bar = bar.transform
    self.barImage = bar:GetComponent("Image")
    self.label = root:Find("Button/Label"):GetComponent("Text")
    root:Find("Button"):GetComponent("Button").onClick:AddListener(function() self:Toggle() end)
end

function TweenDemo:Toggle()
    self.full = not self.full
    -- The bar's tweens live in the last sequence: a new click replaces it.
    if self.seq then self.seq:Kill() end
    local full = self.full
    self.seq = CS.TweenRunner.Sequence()
    self.seq:Append(Tweens.SizeDelta(self.bar, CS.Vector2(full and FULL or 0, 0), 0.4):SetEase(CS.Ease.OutQuad))
        :Join(Tweens.Color(self.barImage, full and FILLED or EMPTY, 0.4))
        :AppendCallback(function() Log.Info("TweenDemo", "bar {0}", { full and "full" or "empty" }) end)
    Tweens.Text(self.label, self.full and "Empty" or "Fill", 0.2)
end

return TweenDemo
