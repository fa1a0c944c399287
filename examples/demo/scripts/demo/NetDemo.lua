-- One server round trip: a sequenced request over the WebSocket connection,
-- its reply decoded on the main thread, then one HTTP request; then the
-- demo ends itself. The server address comes from ARDEL_DEMO_SERVER
-- ("127.0.0.1:PORT"; `make demo` starts the demo server and sets it).
local NetDemo = class("demo.NetDemo")

local Log = CS.Kiv.Log
local TIMEOUT = 10.0
-- The input script (input/click.json) and run-demo's snapshots count frames,
-- up to frame 226: however slowly frames come, the demo ends no earlier.
local LAST_FRAME = 240

function NetDemo:Start()
    self.server = os.getenv("ARDEL_DEMO_SERVER")
    if not self.server or self.server == "" then
        Log.Waring("no demo server (ARDEL_DEMO_SERVER is not set): no round trip this time", "NetDemo")
        self:Finish(0, 5.0)
        return
    end
    -- Request signing with the demo's own test keys (Resources/Config).
    CS.hmacHelper.InitCore()
    CS.RSAHelper.InitCore()
    local sig = CS.hmacHelper.hmacEncryptToBase64("hello server")
    Log.Info("NetDemo", "signed the request: hmac {0}..., rsa {1} chars", { sig:sub(1, 8), #CS.RSAHelper.Encrypt("hello") })
    local ws = CS.NetWebSocket()
    self.ws = ws
    ws:OnOpen(function()
        Log.Info("NetDemo", "connected to {0}", { self.server })
        ws:Send(CS.VeskNetHelper.PackMessage("1", 7, "hello server"))
        Log.Info("sent a sequenced request: op 7", "NetDemo")
    end)
    ws:OnData(function(bytes)
        local reply = CS.VeskNetHelper.UnpackMessage(bytes)
        Log.Info("NetDemo", "reply on the main thread: op {0}, status {1}, \"{2}\"", { reply.op, reply.errCode, reply.errMsg })
        ws:Close()
        self:FetchHello()
    end)
    ws:OnError(function(reason)
        Log.Error("NetDemo", "connection error: {0}", { reason })
        self:Finish(1)
    end)
    ws:OnClose(function(message) Log.Info("NetDemo", "connection closed {0}", { message }) end)
    ws:Open("ws://" .. self.server)
    -- Give up after a while rather than run for ever.
    self.compObj:YieldAndCallback(TIMEOUT, function()
        Log.Error("no reply from the demo server in time", "NetDemo")
        self:Finish(1)
    end)
end

function NetDemo:FetchHello()
    local url = "http://" .. self.server .. "/hello"
    CS.NormalHttpManager.HttpGetRequest(url, {}, function(resp)
        if resp.error then
            Log.Error("NetDemo", "GET {0} failed: {1}", { url, resp.error })
            self:Finish(1)
            return
        end
        local body = require("rapidjson").decode(resp.text)
        Log.Info("NetDemo", "GET {0}: {1}", { url, body.greeting })
        -- let the other demo scripts run a little longer
        self:Finish(0, 5)
    end)
end

-- Ends the run (after `delay` seconds of game time, if given, and not
-- before frame LAST_FRAME).
function NetDemo:Finish(code, delay)
    if self.done then return end
    self.done = true
    self.compObj:StopAllTasks()
    local function quit()
        if CS.Time.frameCount < LAST_FRAME then
            self.compObj:YieldAndCallback(nil, quit)  -- the next frame
            return
        end
        Log.Info("NetDemo", "demo finished with code {0}", { code })
        CS.Application.Quit(code)
    end
    self.compObj:YieldAndCallback(delay, quit)
end

return NetDemo
