-- SPDX-License-Identifier: ISC
-- Run by ardour7-lua (Ardour's headless Lua session tool, on its Dummy backend):
--   ardour7-lua ardour_session.lua SESSION_DIR INPUT_WAV FRAMES EXPORT_DIR PLUGIN RATE MIX DEPTH
--     [SYMBOL=FRAME:VALUE,FRAME:VALUE,... ...]
-- PLUGIN is an LV2 URI, or the name of a VST3 plug-in when $PLUGIN_TYPE is VST3. The depth range
-- is $DEPTH_RANGE when set, else the LV2 plug-in's is the depth and the VST3 plug-in keeps its
-- default (Ardour offers no control for it: it is not automatable); tempo sync is $TEMPO_SYNC,
-- else off.
-- Makes a session with one stereo track, our plug-in on it with the given controls, the input
-- file as the track's region; saves, reopens, and exports the first FRAMES frames of the master
-- bus (32-bit float WAV, by the preset in the user's export folder) into EXPORT_DIR. Prints what
-- the reopened session holds: the track's processors, the plug-in's controls and its latency.
-- Each SYMBOL=... after the controls is an automation lane of that control, played back during
-- the export: its points at those frames, Ardour's lines between them.
local dir, input, frames, export_dir, uri = arg[1], arg[2], tonumber(arg[3]), arg[4], arg[5]
local vst3 = os.getenv("PLUGIN_TYPE") == "VST3"
local depth_range = os.getenv("DEPTH_RANGE") or (not vst3 and arg[8]) or nil
local controls = { rate = tonumber(arg[6]), mix = tonumber(arg[7]), depth = tonumber(arg[8]),
  ["depth range"] = depth_range and tonumber(depth_range),
  ["tempo sync"] = tonumber(os.getenv("TEMPO_SYNC") or 0) }
local export_preset = "7c3e1b52-2d4f-4e8a-a1b6-9f0e8d7c6b5a"
local name = "vibrato"

AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(dir, name, 48000), "cannot create the session")

local track = Session:new_audio_track(2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true):front()
local plugin = ARDOUR.LuaAPI.new_plugin(Session, uri,
  vst3 and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2, "")
assert(not plugin:isnil(), "Ardour does not find " .. uri)
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "cannot add the plug-in")

-- Ardour numbers a plug-in's control ports, inputs and outputs, in port order (index); its
-- automation names each by the plug-in's own number (parameter: the LV2 port index, the VST3
-- parameter's place). Only the inputs are set.
local function control_indices(p)
  local indices, parameters, k = {}, {}, 0
  for j = 0, p:parameter_count() - 1 do
    if p:parameter_is_control(j) then
      indices[p:parameter_label(j):lower()] = k
      parameters[p:parameter_label(j):lower()] = j
      k = k + 1
    end
  end
  return indices, parameters
end
local index, parameter = control_indices(plugin:to_insert():plugin(0))
for symbol, value in pairs(controls) do
  assert(index[symbol], "no control " .. symbol)
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, index[symbol], value), "cannot set " .. symbol)
end
-- A VST3 plug-in's component (the processor) takes a control's change from the host with the next
-- block it processes, and its state is what the session saves: the engine runs a while first, as
-- it does in a session someone works in.
if vst3 then ARDOUR.LuaAPI.usleep(500000) end
assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save")
-- A track or processor that Lua still holds when its session closes is destroyed later, by the
-- garbage collector, out of the freed session (valgrind: invalid reads in ~IO; at times glibc
-- aborts on the heap): every reference goes before each close.
track, plugin = nil, nil
collectgarbage()
close_session()

-- Ardour 7's Lua has no import, so the input goes into the saved session as an embedded file
-- would: one source per channel of the file where it is, a whole-file region of both, and a copy
-- of it at the start of the track's playlist, without fades (which would shape its ends).
local path = dir .. "/" .. name .. ".ardour"
local file = assert(io.open(path))
local xml = file:read("a")
file:close()
local counter = assert(tonumber(xml:match('id%-counter="(%d+)"')))
local per_sample = assert(tonumber(xml:match('superclocks%-per%-second="(%d+)"'))) // 48000
local left, right = counter + 1, counter + 2
local function source(id, channel)
  return string.format('<Source name="%s" type="audio" flags="" id="%d" natural-position="a0" '
    .. 'channel="%d" origin="" gain="1"/>', input, id, channel)
end
local function region(id, region_name, whole)
  return string.format('<Region name="%s" muted="0" opaque="1" locked="0" video-locked="0" '
    .. 'automatic="0" whole-file="%d" import="1" external="1" hidden="0" position-locked="0" '
    .. 'start="a0" length="a%d@a0" sync-position="a0" stretch="1" shift="1" layering-index="0" '
    .. 'envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="0" '
    .. 'fade-out-active="0" scale-amplitude="1" id="%d" type="audio" source-0="%d" '
    .. 'source-1="%d" master-source-0="%d" master-source-1="%d" channels="2"/>',
    region_name, whole, frames * per_sample, id, left, right, left, right)
end
local function replace(pattern, with)
  local count
  xml, count = xml:gsub(pattern, with, 1)
  assert(count == 1, "the session file has no " .. pattern)
end
replace('id%-counter="%d+"', string.format('id-counter="%d"', counter + 4))
replace("<Sources/>", "<Sources>" .. source(left, 0) .. source(right, 1) .. "</Sources>")
replace("<Regions/>", "<Regions>" .. region(counter + 3, "tone", 1) .. "</Regions>")
replace('(<Playlist [^>]-name="Tone"[^>]-)/>', "%1>" .. region(counter + 4, "tone.1", 0)
  .. "</Playlist>")
file = assert(io.open(path, "w"))
file:write(xml)
file:close()

assert(load_session(dir, name), "cannot reopen the session")
track = Session:route_by_name("Tone"):to_track()
assert(track:playlist():n_regions() == 1, "the track has no region")
local i = 0
while not track:nth_processor(i):isnil() do
  print("processor: " .. track:nth_processor(i):display_name())
  i = i + 1
end
plugin = track:nth_plugin(0)
assert(not plugin:isnil(), "the reopened track has no plug-in")
for _, symbol in ipairs({ "rate", "mix", "depth" }) do
  print(string.format("control: %s %.9g", symbol,
    ARDOUR.LuaAPI.get_processor_param(plugin, index[symbol], true)))
end
print("latency: " .. plugin:signal_latency())

for n = 9, #arg do
  local symbol, points = arg[n]:match("^([^=]+)=(.+)$")
  assert(symbol and index[symbol], "no control for the lane " .. arg[n])
  local list, events = ARDOUR.LuaAPI.plugin_automation(plugin, index[symbol])
  assert(not list:isnil(), "no automation for " .. symbol)
  events:clear_list()
  for at, value in points:gmatch("(%d+):([%d.]+)") do
    events:add(Temporal.timepos_t(tonumber(at)), tonumber(value), false, false)
  end
  -- The lane plays through its control.
  local control = plugin:to_insert():to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, parameter[symbol]), false)
  assert(not control:isnil(), "no automation control for " .. symbol)
  control:set_automation_state(ARDOUR.AutoState.Play)
  print(string.format("lane: %s, %d points", symbol, events:size()))
end

-- The engine runs a while before the export, as in a session someone works in, so that the disk
-- reader has the region's start of every channel at hand.
ARDOUR.LuaAPI.usleep(500000)
local export = Session:simple_export()
export:set_folder(export_dir)
export:set_range(0, frames)
assert(export:set_preset(export_preset), "no export preset " .. export_preset)
assert(export:run_export(), "the export failed")
track, plugin, export = nil, nil, nil
collectgarbage()
close_session()
