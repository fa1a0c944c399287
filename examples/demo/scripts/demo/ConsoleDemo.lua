-- The in-game console's part of the demo: one line of each kind written just
-- before the input script opens the console (back-quote at frame 191), so the
-- snapshot of frame 200 shows every colour; Escape closes it at frame 225.
local ConsoleDemo = class("demo.ConsoleDemo")

local Log = CS.Kiv.Log
local Console = CS.Kiv.Console

function ConsoleDemo:Update()
    if self.written or CS.Time.frameCount < 190 then return end
    self.written = true
    Log.Info("an information line (white)", "ConsoleDemo")
    Log.Waring("a warning line (yellow)", "ConsoleDemo")
    Console.AddLog("an error line (red), its stack trace under it", debug.traceback("at frame 190", 1),
                   CS.LogType.Error)
    Log.Info("ConsoleDemo", "{0} lines kept; back-quote or Escape toggles the console",
             { #Console.s_logs })
end

return ConsoleDemo
