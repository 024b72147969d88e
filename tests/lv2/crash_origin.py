# SPDX-License-Identifier: ISC
# Run by gdb on a host's core (gdb -batch -x crash_origin.py EXE CORE, OURS in the environment):
# walks the stack of the thread that took the fatal signal and prints "origin: plug-in" when a
# frame lies in one of the objects OURS names (colon-separated paths), else "origin: host", with
# the first frames as "frame: FUNCTION OBJECT" lines for the test's output.
import os

import gdb

ours = {os.path.realpath(p) for p in os.environ["OURS"].split(":") if p}
origin = "host"
frames = []
frame = gdb.newest_frame()
while frame is not None and len(frames) < 256:
    objfile = gdb.solib_name(frame.pc()) or gdb.current_progspace().filename or "?"
    frames.append(f"{frame.name() or '??'} {objfile}")
    if os.path.realpath(objfile) in ours:
        origin = "plug-in"
        break
    try:
        frame = frame.older()
    except gdb.error:
        break
for line in frames[:8] if origin == "host" else frames[-8:]:
    print("frame:", line)
print("origin:", origin)
