// Every operation and property of the framework's script-facing classes is
// reachable from Lua under CS.<class>, with the right kind: a function for an
// operation, a value for a property, on the class table for statics and on an
// object for instance members. The table below is the list to keep current
// when a class gains a member; a name missing from the bindings shows up here
// before a script finds it missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/script/script_files.h"
#include "bridge/lua_env.h"
#include "content/encrypt.h"
#include "engine/anim/animation.h"
#include "engine/base/application.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "support/temp_dir.h"
#include "net/net_manager.h"
#include "script/cs_lua_bridge.h"
#include "script/lua_component.h"
#include "script/lua_state_machine_comp.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// check(surface) walks a surface table and returns the problems found and
// the number of members looked at. Entry fields:
//   [1]      the class name under CS
//   new      true: CS.<name>(...) constructs
//   statics  operations on the class table
//   values   static properties and constants on the class table
//   of       a function giving an instance, for the members below
//   methods  instance operations
//   props    instance properties (read-only or not)
//   rw       instance properties that scripts write: name = a value to write
//   nocall   operations the walk must not call (they end the environment or
//            the objects the walk stands on)
// Every operation not in nocall is called once without arguments: it runs,
// or fails with a Lua error of its own (a missing argument is the common
// one); a crash or a stray C++ exception ends the walk.
const char* kChecker = R"lua(
local function check(surface, callThem)
    local problems, checked, called = {}, 0, 0
    local function bad(cls, name, what) problems[#problems + 1] = cls .. "." .. name .. ": " .. what end
    local function call(cls, name, nocall, f, ...)
        if not callThem or (nocall and nocall[name]) then return end
        called = called + 1
        local ok, err = pcall(f, ...)
        if not ok and (type(err) ~= "string" or err == "" or err:find("unknown C++ exception", 1, true)) then
            bad(cls, name, "call failed without a message of its own: " .. tostring(err))
        end
    end
    for _, e in ipairs(surface) do
        local name = e[1]
        local cls = CS
        for part in name:gmatch("[^.]+") do cls = type(cls) == "table" and rawget(cls, part) or nil end
        if type(cls) ~= "table" then
            bad(name, "", "no class table under CS")
        else
            if e.new then
                checked = checked + 1
                local mt = getmetatable(cls)
                if not (mt and mt.__call) then bad(name, "(constructor)", "cannot be constructed") end
            end
            local nocall = {}
            for _, m in ipairs(e.nocall or {}) do nocall[m] = true end
            for _, m in ipairs(e.statics or {}) do
                checked = checked + 1
                local t = type(cls[m])
                if t ~= "function" then bad(name, m, "static operation expected, got " .. t)
                else call(name, m, nocall, cls[m]) end
            end
            for _, m in ipairs(e.values or {}) do
                checked = checked + 1
                local v = cls[m]
                if v == nil or type(v) == "function" then bad(name, m, "static value expected, got " .. type(v)) end
            end
            local ok, obj = pcall(e.of or function() end)
            if (e.methods or e.props or e.rw) and not (ok and obj ~= nil) then
                bad(name, "(instance)", "no instance to look at: " .. tostring(obj))
            elseif obj ~= nil then
                for _, m in ipairs(e.methods or {}) do
                    checked = checked + 1
                    local t = type(obj[m])
                    if t ~= "function" then bad(name, m, "instance operation expected, got " .. t)
                    else call(name, m, nocall, obj[m], obj) end
                end
                for _, m in ipairs(e.props or {}) do
                    checked = checked + 1
                    local v = obj[m]
                    if type(v) == "function" then
                        bad(name, m, "property expected, got an operation")
                    else
                        -- A nil property and a missing member read alike; writing tells them apart.
                        local wok, err = pcall(function() obj[m] = v end)
                        if not wok and tostring(err):find("no such member", 1, true) then bad(name, m, "missing") end
                    end
                end
                for m, sample in pairs(e.rw or {}) do
                    checked = checked + 1
                    if type(obj[m]) == "function" then bad(name, m, "property expected, got an operation") end
                    local wok, err = pcall(function() obj[m] = sample end)
                    if not wok then bad(name, m, "cannot be written: " .. tostring(err):gsub("^[^:]*:%d+: ", "")) end
                end
            end
        end
    end
    return problems, checked, called
end
return check
)lua";

// Every script-facing class with each public operation and field it offers
// scripts (the script-visible fields of the records included).
// Left out on purpose: CSLuaBridge.Dispose and ReStart (a script runs inside
// the environment they would close; CSLuaEnvComponent.ResetLuaEnvAndLoadScene
// is the script's form); the generic AddComponentLua<T>/GetComponentLua<T>
// (a script names no C++ type; the untyped forms return the instance, and
// .comp / GetComponent give the component); UnzipFile from bytes or from a
// stream (UnzipBytesByLua is the script's in-memory form; scripts have no
// stream); the protected hooks OnScriptBound and OnFirstFrame.
const char* kSurface = R"(
local go = CS.SceneObject("surface host")
local comp = CS.SceneNodeLuaCompExt.AddComponentLua(go, "t.Any").comp
local function fn() end
return {
    -- Scene root, singletons, log facade
    { "Common", statics = { "AddArdelNode", "AddSceneNode", "GetBytesUTF8", "RemoveBOMRetString",
                            "RemoveBOMRetByte", "GetPathAndQueryFromURL", "URLBase64Encode", "URLBase64Decode" } },
    { "ParsedUrl", of = function() return CS.Common.GetPathAndQueryFromURL("http://h:81/p?q=1") end,
      props = { "Scheme", "Host", "Port", "AbsolutePath", "Query", "PathAndQuery", "Fragment", "UserInfo",
                "OriginalString", "IsDefaultPort" } },
    { "SingletonManager", statics = { "RegSingleton", "DestroyAllSingleton" } },
    { "Kiv.Log", statics = { "Debug", "Info", "Waring", "Error" }, values = { "logLevel" } },
    { "Kiv.Console", statics = { "GetInstance", "AddLog", "ClearCachedLogs" },
      values = { "IsOn", "maxLogs", "m_isVisible", "CachedLogString", "s_logs", "s_logTypeColors", "s_clearLabel",
                 "s_collapseLabel", "WindowId" },
      of = function() return CS.Kiv.Console.GetInstance() end, methods = { "HandleLog" },
      props = { "m_scrollPosition", "m_titleBarRect", "m_windowRect" },
      rw = { toggleKey = 96, toggleKey2 = 27, shakeToOpen = true, shakeAcceleration = 4, restrictLogCount = true,
             enableDrag = false, m_isCollapse = false } },
    { "Kiv.Console.Log", new = true, of = function() return CS.Kiv.Console.Log() end,
      rw = { message = "m", stackTrace = "s", type = 3 } },
    { "Kiv.Console.GuiContent", new = true, of = function() return CS.Kiv.Console.GuiContent("t", "h") end,
      rw = { text = "t", tooltip = "h" } },
    { "Kiv.UIEventListener", statics = { "Get" }, values = { "clickSound", "soundVolume" },
      of = function() return CS.Kiv.UIEventListener.Get(CS.SceneObject("listened")) end,
      methods = { "OnPointerClick", "OnPointerDown", "OnPointerUp", "OnPointerEnter", "OnPointerExit", "OnSelect",
                  "OnUpdateSelected", "OnBeginDrag", "OnDrag", "OnEndDrag" } },
    { "Kiv.UIDrap", of = function() return CS.SceneObject("dragged"):AddComponent("Kiv.UIDrap") end,
      methods = { "OnBeginDrag", "OnDrag", "OnEndDrag", "BeginDragCall", "DragCall", "EndDragCall" } },
    { "Kiv.UICollisionListener", statics = { "Get" } },
    { "PlatformManager", statics = { "GetInstance" }, of = function() return CS.PlatformManager.GetInstance() end,
      methods = { "GetVersion" } },
    { "AndroidPlatform", new = true, of = function() return CS.AndroidPlatform() end,
      methods = { "CallSdkApi", "CallStringApi", "CallVoidApi", "CanWXDraw", "CanXLTrack", "FlutterCallStringApi",
                  "GetApkVersion", "GetCurrentJavaObject", "GetIpAddress", "GetJavaClass", "GetJavaObject",
                  "GetJavaStaticObject", "GetMac", "GetOAID", "GetSystemModel", "GetWebViewUA", "HasWebViewPlugin",
                  "ShareURLToWX", "WXInstalled" } },
    { "IosPlatform", new = true },
    { "Kiv.AudioManager", statics = { "GetInstance" }, values = { "soundVolumeFactor" },
      of = function() return CS.Kiv.AudioManager.GetInstance() end,
      methods = { "GetSlotAudioLength", "ModifyBackgroundVolume", "MuteSound", "PauseAll", "PauseAllSlot",
                  "PauseBackground", "Play", "PlayBackground", "PlayInSlot", "PlayOneShot", "PlayOneShotByUrl" },
      props = { "slotCount" },
      rw = { Music = true, Sound = true, MusicVolume = 1, SoundVolume = 1, Mute = false, forceMute = false } },
    { "Components.ScrollList", of = function() return CS.SceneObject("list"):AddComponent("Components.ScrollList") end,
      methods = { "ResetAll", "SetDataProvider", "StartDoInitChildren" },
      props = { "ContentSize", "ScrollSize", "OnChange", "ItemCount", "SelectedIndex" } },
    { "Assets.Scripts.Components.ScrollListItem",
      of = function() return CS.SceneObject("item"):AddComponent("Assets.Scripts.Components.ScrollListItem") end,
      methods = { "Initialize" }, props = { "Index", "IsSelected" } },
    { "ButtonEffect", of = function() return CS.SceneObject("effect"):AddComponent("ButtonEffect") end,
      methods = { "SetColor", "SetInteractable", "SetLabel" }, props = { "m_isInteractable" } },
    { "Kiv.UIExtent", statics = { "GetUIListener" } },
    { "Kiv.SceneNodeExt", statics = { "DestroyAllChild", "FindComp", "FindCompInChild", "FindGO", "FindGOInChild" } },

    -- Script environment and script-bound components
    { "CSLuaBridge", statics = { "Init" } },
    { "CSLuaEnvComponent", statics = { "Create" }, values = { "gcInterval" },
      of = function() return CS.CSLuaEnvComponent.Create() end,
      methods = { "ResetLuaEnvAndLoadScene" }, rw = { param = "p" } },
    { "LuaComponent", of = function() return comp end,
      methods = { "IsKindOf", "YieldAndCallback", "Dispose" },
      props = { "scriptName", "luaScriptName" }, rw = { luaScriptObj = {}, csCompObj = comp } },
    { "LuaStateMachineComp", of = function() return stateMachine end,
      props = { "luaScriptName" }, rw = { luaScriptObj = {} } },
    { "SceneNodeLuaCompExt", statics = { "AddComponentLua", "GetComponentLua", "RemoveComponentLua", "isNull",
                                         "GetAnimationState", "PlayFullScreenMovie" } },

    -- Content
    { "AbLoader", statics = { "Init", "LoadAssetBundleAsMainFest", "LoadDefaultAssetBundleAsMainFest",
                              "LoadFromBundleImmediate", "load", "UnLoadAB", "UnLoadAllAB", "GetAllABList" },
      values = { "Hall", "Default", "CurrentModule" } },
    { "ResManager", statics = { "GetInstance" }, values = { "UnloadDirectly" },
      of = function() return CS.ResManager.GetInstance() end,
      methods = { "Load", "LoadUI", "LoadText", "LoadBytes", "LoadTexture", "LoadSprite", "LoadFont", "LoadLua",
                  "GetLuaFile", "LoadEncryptJson", "LoadModuleRes", "SetCurrentModule", "OnAtlas",
                  "UnloadUnusedAssets" } },
    { "ResType", values = { "Lua", "Text", "SceneObject", "SceneTemplate", "Texture", "Sprite", "Atlas", "Material",
                            "Animation", "Controller", "Audio", "Font", "TextAsset", "SpriteAtlas", "MaxNum" } },
    { "Encrypt", statics = { "EnAllLua", "DeEnAllLua", "EncrypJson", "DeEnOneLua", "DeEnOneJson", "LoadText",
                             "BLoadText", "WriteText" } },
    { "ZipUtility", statics = { "Zip", "ZipByLua", "UnzipFile", "UnzipFileByLua", "UnzipBytesByLua" } },
    { "ZipUtility.ZipLuaCallback", new = true, of = function() return CS.ZipUtility.ZipLuaCallback() end,
      rw = { OnPreZipCB = fn, OnPostZipCB = fn, OnFinishedCB = fn } },
    { "ZipUtility.UnzipLuaCallback", new = true, of = function() return CS.ZipUtility.UnzipLuaCallback() end,
      rw = { OnPreUnzipCB = fn, OnPostUnzipCB = fn, OnFinishedCB = fn } },
    { "Crypto", statics = { "MD5ByStrLen", "MD5File" } },
    { "TextureCodecUtils", statics = { "TextureLoadImage", "TextureEncodeToPNG", "TextureEncodeToJPG" } },
    { "Svga.SvgaReader", statics = { "Inflate", "MaxInflatedBytes" } },
    { "Svga.SvgaReflection", statics = { "Descriptor" } },

    -- Networking
    { "NetWebSocketComp", statics = { "CreateSocket" },
      of = function() return CS.NetWebSocketComp.CreateSocket() end,
      methods = { "Open", "Close", "Send", "OnOpen", "OnClose", "OnError", "OnMessage", "OnData",
                  "OnWebSocketClientOpen", "OnWebSocketClientReceiveMessage", "OnWebSocketClientReceiveData",
                  "OnWebSocketClientClose", "OnWebSocketClientError", "OnWebSocketClientErrorDesc" },
      rw = { Pause = false } },
    { "NetWebSocket", new = true, of = function() return CS.NetWebSocket() end,
      methods = { "Open", "Close", "Send", "OnOpen", "OnClose", "OnError", "OnMessage", "OnData" },
      rw = { Pause = false } },
    { "VeskNetHelper", statics = { "PackMessage", "UnpackMessage", "bytesToint", "intTobytes" } },
    { "NetHelper", statics = { "PackMessage", "ConnectBytes" } },
    { "VeskNet_S_Base", new = true, of = function() return CS.VeskNet_S_Base() end,
      rw = { flag = 1, op = 2, errCode = 0, errMsg = "m", proto = "p" } },
    { "NetManagerCS", new = true, of = function() return CS.NetManagerCS() end,
      methods = { "IsNewHttpVer", "_HttpGetRequest", "_HttpPostRequest" } },
    { "NormalHttpManager", statics = { "HttpGetRequest", "HttpPostRequest", "HttpPostFormRequest",
                                       "HttpGetFormRequest", "NewHttpGet", "NewHttpPost" } },
    { "HttpManagerCSResp", of = function() return httpResp end,
      props = { "error", "isDown", "text", "texture", "bytes", "bytesDownloaded" }, rw = { url = "http://x/" } },
    { "NetManagerCSResp", of = function() return netResp end,
      props = { "error", "isDown", "text", "texture", "bytes", "bytesDownloaded" }, rw = { url = "http://x/" } },
    { "HttpUtil", statics = { "GetMD5", "NowUnix", "GetBytesUTF8", "RemoveBOMRetString", "RemoveBOMRetByte",
                              "GetPathAndQueryFromURL", "URLBase64Encode", "URLBase64Decode" } },
    { "AESHelper", statics = { "InitCore", "GetKey", "AESEncrypt", "AESEncryptWithURLBase64", "AESDecrypt",
                               "AESDecryptWithURLBase64" } },
    { "hmacHelper", statics = { "InitCore", "hmacEncrypt", "hmacEncryptToBase64" } },
    { "RSAHelper", statics = { "InitCore", "InitKey", "Encrypt" } },

    -- Events
    { "EventAction0", new = true, of = function() return CS.EventAction0() end,
      methods = { "On", "Once", "RemoveListener", "RemoveAllListeners", "RemoveAllListenersByObj", "Emit" } },
    { "EventAction1", new = true, of = function() return CS.EventAction1() end,
      methods = { "On", "Once", "RemoveListener", "RemoveAllListeners", "RemoveAllListenersByObj", "Emit" } },
    { "EventAction2", new = true, of = function() return CS.EventAction2() end,
      methods = { "On", "Once", "RemoveListener", "RemoveAllListeners", "RemoveAllListenersByObj", "Emit" } },
    { "EventAction3", new = true, of = function() return CS.EventAction3() end,
      methods = { "On", "Once", "RemoveListener", "RemoveAllListeners", "RemoveAllListenersByObj", "Emit" } },
    { "EventAction4", new = true, of = function() return CS.EventAction4() end,
      methods = { "On", "Once", "RemoveListener", "RemoveAllListeners", "RemoveAllListenersByObj", "Emit" } },
    { "IEventEmitter", new = true, of = function() return CS.IEventEmitter() end,
      methods = { "On", "Once", "RemoveListener", "Emit", "RemoveAllListeners", "RemoveAllListenersByObj", "Clear" } },
    { "EventCenter", statics = { "GetInstance", "Destroy" }, of = function() return CS.EventCenter.GetInstance() end,
      methods = { "On", "Once", "RemoveListener", "Emit", "RemoveAllListeners", "RemoveAllListenersByObj", "Clear" } },
    { "EventParams", new = true, of = function() return CS.EventParams() end, methods = { "Get", "Set" } },
}
)";

class SurfaceTest : public ::testing::Test {
public:
    SurfaceTest() {
        engine::Application::SetContentPath(dir / "content");
        engine::Application::SetPersistentDataPath(dir / "data");
        // WriteScript encrypts at the moment it is called, so the key has to be set before Script
        // writes the module and has to stay the same until the environment reads it.
        Encrypt::SetKey("surface key");
        // A minimal bridge module. It makes an instance table for whatever name it is given,
        // without loading a script of that name, which is why the tests can use t.Any and t.Other
        // though no such modules are written. The comp field it stores is what the scripts below
        // read as .comp, and IsKindOf compares the name field exactly, with no regard to base
        // classes.
        Script("engine.LuaCSBridge", R"(
            function CSCallLua_NewLuaComponent(name, comp) return { comp = comp, name = name } end
            function CSCallLua_GetCompName(name) return "LuaComponent" end
            function CSCallLua_IsKindOf(self, name) return self.name == name end)");
        // Replaced before the engine and the environment start, so entries logged during start-up
        // are swallowed too.
        engine::Log::SetSink([](const engine::LogEntry&) {});
        eng = std::make_unique<engine::Engine>(std::make_unique<engine::FixedClock>(0.02));
        // Common::AddArdelNode puts its nodes under the object named "Ardel". DontDestroyOnLoad
        // keeps that object when a scene is loaded.
        eng->DontDestroyOnLoad(eng->CreateObject("Ardel"));
        // Init leaves a running environment as it is, as the last test shows, while ReStart begins
        // a new one; the pointer from luaEnv is therefore taken after this call.
        CSLuaBridge::ReStart();
        env = CSLuaBridge::luaEnv();
    }
    ~SurfaceTest() override {
        // The engine goes first, while the environment is still open, because its script-bound
        // components hold script objects such as luaScriptObj, and those have to be released into
        // a live Lua state. The sink is cleared last, so entries logged by either step are still
        // swallowed. After Dispose, env must not be used.
        eng.reset();
        CSLuaBridge::Dispose();
        engine::Log::SetSink(nullptr);
    }

    void Script(const std::string& module, const std::string& source) {
        // The module engine.LuaCSBridge, for example, becomes
        // content/Resources/LuaScripts/engine/LuaCSBridge.lua.bytes. Writing the same module again
        // replaces the file.
        testsupport::WriteScript(dir / "content", module, source);
    }

    // Runs the checker over the table that `surface` (a chunk) returns;
    // with `callThem`, each operation is called once too.
    std::tuple<std::vector<std::string>, int, int> Check(const char* surface, bool callThem = false) {
        auto check = env->Run<lua::LuaFunction>(kChecker, "checker");
        auto table = env->Run<lua::LuaTable>(surface, "surface");
        return check.Call<std::tuple<std::vector<std::string>, int, int>>(table, callThem);
    }

    void SetUpInstances();

    testsupport::TempDir tmp{"surface"};
    // Initialised from tmp, so tmp has to be declared first. Members are destroyed in reverse
    // order, which also keeps the owner of the folder alive until the others are gone.
    fs::path dir = tmp.path();
    std::unique_ptr<engine::Engine> eng;
    // Borrowed from CSLuaBridge, which closes the environment in Dispose; the fixture must not
    // delete it.
    lua::LuaEnv* env = nullptr;
};

TEST_F(SurfaceTest, EveryListedMemberIsReachableWithItsKind) {
    SetUpInstances();
    auto [problems, checked, called] = Check(kSurface);
    EXPECT_THAT(problems, IsEmpty());
    EXPECT_GT(checked, 0);
}

void SurfaceTest::SetUpInstances() {
    // Instances that scripts receive from the framework rather than make.
    auto* animated = eng->CreateObject("animated");
    animated->SetActive(false);
    auto* animator = animated->AddComponent<engine::Animator>();
    animator->controller = nlohmann::json::parse(R"({"layers": [{"states": [
        {"name": "Idle", "behaviours": [{"type": "LuaStateMachineComp", "fields": {"luaScriptName": "t.Any"}}]}],
        "default": "Idle"}]})");
    animated->SetActive(true);
    auto behaviours = animator->GetBehaviours("Idle");
    ASSERT_EQ(behaviours.size(), 1u);
    env->Globals().Set("stateMachine", dynamic_cast<LuaStateMachineComp*>(behaviours[0]));
    env->Globals().Set("httpResp", std::make_shared<HttpManagerCSResp>(nullptr));
    env->Globals().Set("netResp", std::make_shared<NetManagerCSResp>(nullptr));
}

TEST_F(SurfaceTest, EveryListedOperationCanBeCalled) {
    // The walk calls the platform bridge's operations too. Here they fail
    // with their own error instead of starting a Java VM in this process,
    // which the sanitizer runs cannot host (tests/java/ runs them on the VM).
    testsupport::TempDir noJava{"nojava"};
    const char* home = std::getenv("JAVA_HOME");
    const std::string oldHome = home ? home : "";
    ::setenv("JAVA_HOME", noJava.path().c_str(), 1);
    SetUpInstances();
    auto [problems, checked, called] = Check(kSurface, true);
    // Put back for the tests after this one in the same process.
    if (home) {
        ::setenv("JAVA_HOME", oldHome.c_str(), 1);
    } else {
        ::unsetenv("JAVA_HOME");
    }
    EXPECT_THAT(problems, IsEmpty());
    // The call step ran: about 240 operations of the 367 members listed.
    EXPECT_GT(called, 200) << "of " << checked << " members";
}

TEST_F(SurfaceTest, TheWalkReportsMissingMembersAndWrongKinds) {
    // The gaps the walk exists to catch: a missing operation, an operation
    // bound as a property, a static listed as an instance member, a missing
    // property, a read-only property that scripts must write, a class that is
    // not bound, and an instance that cannot be had.
    auto [problems, checked, called] = Check(R"(
        return {
            { "AESHelper", statics = { "GetKeyy" } },
            { "NetManagerCS", of = function() return CS.NetManagerCS() end, props = { "IsNewHttpVer" } },
            { "NetWebSocketComp", of = function() return CS.NetWebSocketComp.CreateSocket() end,
              methods = { "CreateSocket" }, props = { "Nope" } },
            { "LuaComponent", of = function() return nil end, methods = { "Dispose" } },
            { "ParsedUrl", values = { "Host" } },
            { "NetWebSocket", of = function() return CS.NetWebSocket() end, rw = { component = 1 } },
            { "NoSuchClass", statics = { "X" } },
        })");
    EXPECT_THAT(problems,
                ElementsAre("AESHelper.GetKeyy: static operation expected, got nil",
                            "NetManagerCS.IsNewHttpVer: property expected, got an operation",
                            "NetWebSocketComp.CreateSocket: instance operation expected, got nil",
                            "NetWebSocketComp.Nope: missing",
                            "LuaComponent.(instance): no instance to look at: nil",
                            "ParsedUrl.Host: static value expected, got nil",
                            "NetWebSocket.component: cannot be written: cannot set 'component': it is read-only in "
                            "NetWebSocket",
                            "NoSuchClass.: no class table under CS"));
    EXPECT_EQ(checked, 6);
}

// The walk shows only that a write raises no error; this test shows that the written value is read
// back.
TEST_F(SurfaceTest, ScriptsWriteTheInstanceAndHostOfAComponent) {
    // Two components sit on one object, so other is a real component distinct from comp. Lua
    // compares tables by identity, so same is true only when the very table that was assigned
    // comes back, not a copy of it. Both results are kept in locals before luaScriptObj is set to
    // nil, and the last word of the joined string shows that the property then reads as nil and
    // not as the earlier table.
    EXPECT_EQ(env->Run<std::string>(R"(
        local go = CS.SceneObject("writer")
        local inst = CS.SceneNodeLuaCompExt.AddComponentLua(go, "t.Any")
        local comp = inst.comp
        local other = CS.SceneNodeLuaCompExt.AddComponentLua(go, "t.Other").comp
        local replacement = { name = "replacement" }
        comp.luaScriptObj = replacement
        comp.csCompObj = other
        local same = comp.luaScriptObj == replacement
        local host = comp.csCompObj == other
        comp.luaScriptObj = nil
        return tostring(same) .. " " .. tostring(host) .. " " .. tostring(comp.luaScriptObj))", "writes"),
              "true true nil");
}

TEST_F(SurfaceTest, InitFromAScriptKeepsTheRunningEnvironment) {
    // Taken after the fixture's ReStart, so that bootstrap is already in the number and a further
    // one would change it.
    const int runs = CSLuaBridge::bootstrapRuns();
    // Both calls come from inside the environment; replacing it here would close the Lua state
    // that is running this very chunk.
    env->Run("CS.CSLuaBridge.Init(); CS.CSLuaBridge.Init()", "init");
    EXPECT_EQ(CSLuaBridge::luaEnv(), env);
    // Comparing addresses is not enough, since a new environment could be allocated where the old
    // one was; the unchanged run count rules that out.
    EXPECT_EQ(CSLuaBridge::bootstrapRuns(), runs);
}

}  // namespace
}  // namespace ardel
