#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# What a goal of scripts/setup.sh would install on a minimal Debian system, without installing
# anything: apt-get's simulation against a package database that holds only this machine's
# packages of priority required and important and what they depend on. Prints the count of new
# packages and their installed size.
# Usage: scripts/setup-footprint.sh GOAL   (demo, test, windows or bench)
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 GOAL" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - /var/lib/dpkg/status "$work/status" << 'PY'
import sys
entries = [e for e in open(sys.argv[1]).read().split("\n\n") if e.strip()]
packages, provided = {}, {}
for entry in entries:
    fields = {}
    for line in entry.split("\n"):
        if line[:1] not in (" ", "\t"):
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    if "install ok installed" in fields.get("Status", "") and fields.get("Architecture") in ("amd64", "all"):
        packages[fields["Package"]] = (fields, entry)
        for name in fields.get("Provides", "").split(","):
            provided.setdefault(name.strip().split(" ")[0], fields["Package"])
base = [n for n, (f, _) in packages.items()
        if f.get("Priority") in ("required", "important") or f.get("Essential") == "yes"]
kept, todo = set(), list(base)
while todo:
    name = todo.pop()
    if name in kept or name not in packages:
        continue
    kept.add(name)
    fields = packages[name][0]
    for alternatives in (fields.get("Depends", "") + "," + fields.get("Pre-Depends", "")).split(","):
        for choice in alternatives.split("|"):
            dep = choice.strip().split(" ")[0].split(":")[0]
            dep = dep if dep in packages else provided.get(dep)
            if dep:
                todo.append(dep)
                break
open(sys.argv[2], "w").write("\n\n".join(packages[n][1] for n in sorted(kept)) + "\n\n")
print(f"base: {len(kept)} packages", file=sys.stderr)
PY

# The package names setup.sh would ask for, as root on that base: its own lists, through a copy
# that prints instead of installing.
top=$(cd "$(dirname "$0")/.." && pwd)
names=$(bash -c "source <(sed -n '/^demo_packages=(/,/^bench_packages=/p' '$top/scripts/setup.sh')
  case $1 in
    demo) echo \${demo_packages[@]} ;;
    windows) echo \${windows_packages[@]} ;;
    test) echo \${demo_packages[@]} \${test_packages[@]} \${windows_packages[@]} ;;
    bench) echo \${demo_packages[@]} \${test_packages[@]} \${windows_packages[@]} \${bench_packages[@]} ;;
  esac")
echo "asks for: $(wc -w <<< "$names") packages" >&2
apt-get -s -o Dir::State::status="$work/status" -o APT::Architectures::=amd64 \
  -o APT::Architectures::=i386 install --no-install-recommends $names > "$work/plan"
grep '^Inst ' "$work/plan" | awk '{print $2}' > "$work/new"
kib=$(xargs apt-cache show --no-all-versions < "$work/new" 2> /dev/null |
  awk '/^Installed-Size:/ {s += $2} END {print s}')
echo "$1: $(wc -l < "$work/new") new packages, $((kib / 1024)) MiB installed"
