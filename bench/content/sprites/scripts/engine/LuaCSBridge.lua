-- Bootstrap: a small class system and the three globals through which the
-- native side creates script instances and asks about their classes.

local classes = {}

-- class(name[, base]): a table of methods; instances are made with cls.new.
function class(name, base)
    local cls = {}
    cls.__index = cls
    cls.__name = name
    cls.__base = base
    -- the native component class that hosts instances of this class
    cls.__compName = base and base.__compName or "LuaComponent"
    if base then setmetatable(cls, { __index = base }) end
    cls.new = function(compObj, ...)
        local inst = setmetatable({ compObj = compObj }, cls)
        if inst.ctor then inst:ctor(...) end
        return inst
    end
    classes[name] = cls
    return cls
end

local function findClass(className)
    local cls = classes[className]
    if cls then return cls end
    local ok, mod = pcall(require, className)
    if ok and type(mod) == "table" and mod.__name then return mod end
    return nil
end

function CSCallLua_NewLuaComponent(scriptName, compObj)
    local cls = findClass(scriptName)
    if not cls then error("no script class '" .. tostring(scriptName) .. "'") end
    return cls.new(compObj)
end

function CSCallLua_GetCompName(className)
    local cls = findClass(className)
    return cls and cls.__compName or "LuaComponent"
end

function CSCallLua_IsKindOf(self, className)
    local cls = getmetatable(self)
    while cls do
        if cls.__name == className then return true end
        cls = cls.__base
    end
    return false
end
