// SPDX-License-Identifier: ISC
// How many cores this process may run on.
#pragma once

namespace host {

// The CPUs of the process's affinity mask (what `taskset` or a container's cpuset leaves it), or
// fewer where a CPU quota on its cgroup allows fewer (a container started with --cpus, systemd's
// CPUQuota), rounded up; at least 1, and the machine's count where the mask cannot be read.
unsigned UsableCores();

}  // namespace host
