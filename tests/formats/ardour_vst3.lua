-- SPDX-License-Identifier: ISC
-- Run by ardour7-lua (Ardour's headless Lua session tool, on its Dummy backend):
--   ardour7-lua ardour_vst3.lua SESSION_DIR LV2_URI RATE MIX DEPTH
-- One stereo track with the VST3 plug-in and then the LV2 plug-in on it, the same controls given
-- to both; saves, reopens, and prints what the reopened session holds: the track's processors,
-- each plug-in's controls by name, and each one's latency.
local dir, uri = arg[1], arg[2]
local controls = { rate = tonumber(arg[3]), mix = tonumber(arg[4]), depth = tonumber(arg[5]) }
local name = "vibrato"

AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(dir, name, 48000), "cannot create the session")
local track = Session:new_audio_track(2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true):front()

-- The plug-in's input controls by lower-case name, numbered as Ardour numbers its controls.
local function control_indices(p)
  local indices, k = {}, 0
  for j = 0, p:parameter_count() - 1 do
    if p:parameter_is_control(j) then
      if p:parameter_is_input(j) then indices[p:parameter_label(j):lower()] = k end
      k = k + 1
    end
  end
  return indices
end

local plugins = {
  { kind = "VST3", id = "Vibrato (stereo)", type = ARDOUR.PluginType.VST3 },
  { kind = "LV2", id = uri, type = ARDOUR.PluginType.LV2 },
}
for position, entry in ipairs(plugins) do
  local plugin = ARDOUR.LuaAPI.new_plugin(Session, entry.id, entry.type, "")
  assert(not plugin:isnil(), "Ardour does not find the " .. entry.kind .. " plug-in " .. entry.id)
  assert(track:add_processor_by_index(plugin, position - 1, nil, true) == 0, "cannot add it")
  local index = control_indices(plugin:to_insert():plugin(0))
  for symbol, value in pairs(controls) do
    assert(index[symbol], entry.kind .. ": no control " .. symbol)
    assert(ARDOUR.LuaAPI.set_processor_param(plugin, index[symbol], value), "cannot set " .. symbol)
  end
  plugin = nil
end
-- A VST3 plug-in's component (the processor) takes a control's change from the host with the next
-- block it processes, and its state is what the session saves: the engine runs a while first, as
-- it does in a session someone works in.
ARDOUR.LuaAPI.usleep(500000)
assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save")
-- Every reference goes before the session closes (see tests/lv2/ardour_session.lua).
track = nil
collectgarbage()
close_session()

assert(load_session(dir, name), "cannot reopen the session")
track = Session:route_by_name("Tone"):to_track()
local i = 0
while not track:nth_processor(i):isnil() do
  print("processor: " .. track:nth_processor(i):display_name())
  i = i + 1
end
for position, entry in ipairs(plugins) do
  local plugin = track:nth_plugin(position - 1)
  assert(not plugin:isnil(), "the reopened track has no plug-in " .. position)
  local index = control_indices(plugin:to_insert():plugin(0))
  for _, symbol in ipairs({ "rate", "mix", "depth" }) do
    print(string.format("%s control: %s %.9g", entry.kind, symbol,
      ARDOUR.LuaAPI.get_processor_param(plugin, index[symbol], true)))
  end
  print(entry.kind .. " latency: " .. plugin:signal_latency())
  plugin = nil
end
track = nil
collectgarbage()
close_session()
