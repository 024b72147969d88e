// SPDX-License-Identifier: ISC
#include "host/Cores.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace host {

namespace {

// The CPUs of the affinity mask. std::thread::hardware_concurrency counts the machine's CPUs,
// also those the process may not run on.
unsigned AffinityCores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&mask)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// A mounted cgroup hierarchy that holds the CPU controller: where it is mounted, and which
// folder of the hierarchy the mount shows at that place.
struct Hierarchy {
    bool unified;  // cgroup v2
    std::string mountPoint;
    std::string root;
};

std::vector<Hierarchy> CpuHierarchies() {
    std::vector<Hierarchy> found;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        const std::vector<std::string> fields = Split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || fields.end() - dash < 4) continue;
        const std::string& type = dash[1];
        if (type == "cgroup2") {
            found.push_back({true, fields[4], fields[3]});
        } else if (type == "cgroup" && Contains(Split(dash[3], ','), "cpu")) {
            found.push_back({false, fields[4], fields[3]});
        }
    }
    return found;
}

// The process's folder in a hierarchy (/proc/self/cgroup: "ID:CONTROLLERS:PATH", controllers
// empty for cgroup v2).
std::optional<std::string> ProcessCgroup(bool unified) {
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool matches =
            unified ? controllers.empty() : Contains(Split(controllers, ','), "cpu");
        if (matches) return line.substr(second + 1);
    }
    return std::nullopt;
}

std::optional<double> ReadNumber(const std::string& path) {
    std::ifstream file(path);
    double value = 0.0;
    if (file >> value) return value;
    return std::nullopt;
}

// The CPUs that one folder's quota allows, if it sets one: cgroup v2 "QUOTA PERIOD" in cpu.max
// ("max" for none); cgroup v1 cpu.cfs_quota_us (-1 for none) over cpu.cfs_period_us.
std::optional<double> QuotaAt(const Hierarchy& hierarchy, const std::string& folder) {
    double quota = 0.0, period = 0.0;
    if (hierarchy.unified) {
        std::ifstream file(folder + "/cpu.max");
        std::string first;
        if (!(file >> first >> period) || first == "max") return std::nullopt;
        quota = std::atof(first.c_str());
    } else {
        const std::optional<double> q = ReadNumber(folder + "/cpu.cfs_quota_us");
        const std::optional<double> p = ReadNumber(folder + "/cpu.cfs_period_us");
        if (!q || !p) return std::nullopt;
        quota = *q;
        period = *p;
    }
    if (!(quota > 0.0 && period > 0.0)) return std::nullopt;
    return quota / period;
}

// The fewest CPUs that a quota on the process's cgroup or any above it (as far as the mount
// shows) allows, rounded up; none when no quota is set or nothing can be read.
std::optional<unsigned> QuotaCores() {
    std::optional<double> fewest;
    for (const Hierarchy& hierarchy : CpuHierarchies()) {
        const std::optional<std::string> path = ProcessCgroup(hierarchy.unified);
        if (!path) continue;
        // The path is within the hierarchy; the mount shows it from `root` down.
        std::string below = *path;
        if (hierarchy.root != "/") {
            if (below.compare(0, hierarchy.root.size(), hierarchy.root) != 0) continue;
            below = below.substr(hierarchy.root.size());
        }
        if (below == "/") below.clear();
        std::string folder = hierarchy.mountPoint + below;
        while (true) {
            if (const std::optional<double> cpus = QuotaAt(hierarchy, folder)) {
                fewest = fewest ? std::min(*fewest, *cpus) : *cpus;
            }
            if (folder.size() <= hierarchy.mountPoint.size()) break;
            folder = folder.substr(0, folder.rfind('/'));
        }
    }
    if (!fewest) return std::nullopt;
    return static_cast<unsigned>(std::max(1.0, std::ceil(*fewest)));
}

}  // namespace

unsigned UsableCores() {
    const unsigned cores = AffinityCores();
    // Read once: a batch asks for every file, and the quota is the container's, set at its start.
    static const std::optional<unsigned> quota = QuotaCores();
    return quota ? std::min(cores, *quota) : cores;
}

}  // namespace host
