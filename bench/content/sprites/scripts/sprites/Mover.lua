-- The sprite scene: 10,000 images of one 32x32 sprite, each moved every
-- frame by this one script (anchoredPosition, a new vector each time),
-- bouncing off the edges of the screen.
local Mover = class("sprites.Mover")

local COUNT = 10000
local SIDE = 32

function Mover:Start()
    local field = self.compObj.sceneObject
    local rect = field.transform.rect
    self.width, self.height = rect.width - SIDE, rect.height - SIDE
    local sprite = CS.Resources.Load("Sprites/ball", "sprite")
    self.nodes, self.x, self.y, self.vx, self.vy = {}, {}, {}, {}, {}
    local seed = 12345
    local function random()
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648
    end
    for i = 1, COUNT do
        local o = CS.SceneObject("s" .. i)
        o:SetParent(field)
        o:AddComponent("RectNode")
        local image = o:AddComponent("Image")
        image.sprite = sprite
        local node = o.transform
        node.anchorMin = CS.Vector2(0, 0)
        node.anchorMax = CS.Vector2(0, 0)
        node.pivot = CS.Vector2(0, 0)
        node.sizeDelta = CS.Vector2(SIDE, SIDE)
        self.nodes[i] = node
        self.x[i], self.y[i] = random() * self.width, random() * self.height
        self.vx[i], self.vy[i] = (random() - 0.5) * 8, (random() - 0.5) * 8
    end
    CS.Kiv.Log.Info("Sprites", "{0} sprites", { COUNT })
end

function Mover:Update()
    local nodes, xs, ys, vxs, vys = self.nodes, self.x, self.y, self.vx, self.vy
    local w, h = self.width, self.height
    local Vector2 = CS.Vector2
    for i = 1, COUNT do
        local x, y = xs[i] + vxs[i], ys[i] + vys[i]
        if x < 0 or x > w then vxs[i] = -vxs[i]; x = xs[i] end
        if y < 0 or y > h then vys[i] = -vys[i]; y = ys[i] end
        xs[i], ys[i] = x, y
        nodes[i].anchoredPosition = Vector2(x, y)
    end
end

return Mover
