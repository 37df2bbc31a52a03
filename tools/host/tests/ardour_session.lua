-- A headless Ardour session with Ostrel on a stereo track: set Drive, read
-- the latency Ardour compensates, save, reopen, read the values back; then
-- find each named preset in Ardour's list and load it.
-- Run by ardour_session_test.sh:
--   ardour7-lua ardour_session.lua SESSION_DIR VST3|LV2 NAME-OR-URI PRESET...
io.stdout:setvbuf("line")
local dir = arg[1]
local kind = ({ VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 })[arg[2]]
local name = arg[3]
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(dir, "ostrel", 48000)
local track = s:new_audio_track(2, 2, nil, 1, "Bass", ARDOUR.PresentationInfo.max_order,
                                ARDOUR.TrackMode.Normal, true):front()
local p = ARDOUR.LuaAPI.new_plugin(s, name, kind, "")
if p:isnil() then
  print("RESULT plugin-missing")
  os.exit(1)
end
track:add_processor_by_index(p, 0, nil, true)
-- The host's controls: input control ports (LV2) or parameters (VST3).
local plugin0 = p:to_plugininsert():plugin(0)
local controls = 0
for i = 0, plugin0:parameter_count() - 1 do
  if plugin0:parameter_is_control(i) and plugin0:parameter_is_input(i) then controls = controls + 1 end
end
print("RESULT loaded " .. p:display_name() .. " parameters " .. controls)
ARDOUR.LuaAPI.set_processor_param(p, 0, 12.0)   -- Drive
ARDOUR.LuaAPI.set_processor_param(p, 1, -1.0)   -- Ceiling
-- The engine's cycles hand the values to the plug-in (a user's session runs).
ARDOUR.LuaAPI.usleep(500000)
print("RESULT drive " .. ARDOUR.LuaAPI.get_processor_param(p, 0, true))
-- Ardour takes up a plug-in's latency once its engine has run a cycle.
for _ = 1, 100 do
  if track:signal_latency() > 0 then break end
  ARDOUR.LuaAPI.usleep(20000)
end
print("RESULT latency " .. track:signal_latency())
s:save_state("", false, false, false, false, false)
close_session()
local again = load_session(dir, "ostrel")
local reopened = again:route_by_name("Bass"):nth_plugin(0)
print("RESULT reopened " .. reopened:display_name() .. " drive " ..
      ARDOUR.LuaAPI.get_processor_param(reopened, 0, true) .. " ceiling " ..
      string.format("%.1f", ARDOUR.LuaAPI.get_processor_param(reopened, 1, true)))
-- Saved again after running: what the plug-in itself holds after reopening.
ARDOUR.LuaAPI.usleep(500000)
again:save_state("", false, false, false, false, false)
local plugin = reopened:to_plugininsert():plugin(0)
for i = 4, #arg do
  local preset = plugin:preset_by_label(arg[i])
  if preset == nil then
    print("RESULT preset " .. arg[i] .. " not listed")
  elseif not plugin:load_preset(preset) then
    print("RESULT preset " .. arg[i] .. " not loaded")
  else
    local values = {}
    for p = 0, 5 do
      values[#values + 1] = string.format("%g", ARDOUR.LuaAPI.get_processor_param(reopened, p, true))
    end
    print("RESULT preset " .. arg[i] .. ": " .. table.concat(values, " "))
  end
end
close_session()
io.stdout:flush()
