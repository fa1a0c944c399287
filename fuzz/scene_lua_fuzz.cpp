// Scene trees built from Lua: the bytes are a program of tree operations a
// script runs through the bindings (create, chains of children, reparent,
// activate, destroy now or at the frame's end, move, read world positions,
// add rect nodes), a frame ticked at each 0xff byte. A script error (a
// refused reparent, a tree nested too deep) is a normal outcome; a crash, a
// sanitizer report or a hang is a finding.
#include <string>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"
#include "fuzz/fuzz_support.h"
#include "script/register.h"

using namespace ardel;

namespace {
const char* kDriver = R"(
    local ops = ...
    objs = objs or {}
    made = made or 0
    local function pick(b)
        if #objs == 0 then return nil end
        local o = objs[b % #objs + 1]
        if CS.Object.isNull(o) then return nil end
        return o
    end
    local i = 1
    while i + 1 <= #ops do
        local op, arg = ops:byte(i), ops:byte(i + 1)
        i = i + 2
        local o = pick(arg)
        local kind = op % 10
        pcall(function()
            if kind == 0 or #objs == 0 then
                objs[#objs + 1] = CS.SceneObject("r" .. #objs)
            elseif kind == 1 then
                if o then objs[#objs + 1] = CS.SceneObject("c" .. #objs, o) end
            elseif kind == 2 then
                -- A chain of up to 1,020 descendants: deep trees are refused, not overflowed.
                local at = o
                for _ = 1, math.floor(op / 10) * 4 do
                    made = made + 1
                    if made > 20000 then break end  -- keeps one input fast
                    at = CS.SceneObject("d", at)
                end
                objs[#objs + 1] = at
            elseif kind == 3 then
                local p = pick(op)
                if o and p then o:SetParent(p) end
            elseif kind == 4 then
                if o then o:SetParent(nil) end
            elseif kind == 5 then
                if o then o:SetActive(op % 2 == 0) end
            elseif kind == 6 then
                if o then CS.Object.Destroy(o) end
            elseif kind == 7 then
                if o then CS.Object.DestroyImmediate(o) end
            elseif kind == 8 then
                if o then
                    o.transform.localPosition = CS.Vector3(op, -arg, 0)
                    local p = o.transform.position
                    assert(p.x == p.x)
                end
            else
                if o then o:AddComponent("RectNode") end
            end
        end)
    end
    -- Forget the dead.
    local live = {}
    for _, o in ipairs(objs) do if not CS.Object.isNull(o) then live[#live + 1] = o end end
    objs = live
)";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    RegisterClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    {
        lua::LuaEnv env;
        lua::LuaFunction driver = env.Load(kDriver, "scene_lua");
        std::string_view program = fuzz::View(data, size);
        int frames = 0;
        while (!program.empty() && frames < 16) {
            const std::size_t cut = program.find('\xff');
            driver.Call(std::string(program.substr(0, cut)));
            eng.Tick();
            ++frames;
            program = cut == std::string_view::npos ? std::string_view{} : program.substr(cut + 1);
        }
    }
    eng.Tick();
    return 0;
}
