// How many cores this process may run on.
#pragma once

namespace host {

// The CPUs of the process's affinity mask (what `taskset` or a container's cpuset leaves it),
// at least 1; the machine's count where the mask cannot be read.
unsigned UsableCores();

}  // namespace host
