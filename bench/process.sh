#!/usr/bin/env bash
# A whole headless match as a process, beside the start of the program alone
# (--version) and the floor: a minimal C++ program started the same way.
set -euo pipefail
build="${1:-build/release}"
game="$build/src/app/crossrace"
floor="$build/bench/start_floor"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state"
match="$game --headless --mode Classic --seats 4 --seed 1 --autopilot"
echo "libraries loaded by a headless match: $(ldd "$game" | wc -l); by the floor: $(ldd "$floor" | wc -l)"
if command -v hyperfine >/dev/null; then
  hyperfine -N -w 5 -r 60 --style none --export-json "$home/times.json" "$match" "$game --version" "$floor" >/dev/null
  python3 - "$home/times.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
names = ["whole headless match", "program start (--version)", "floor (minimal C++ program)"]
floor = r[2]["mean"]
for name, x in zip(names, r):
    print(f"{name:30s} {x['mean'] * 1000:6.2f} ms ± {x['stddev'] * 1000:4.2f}   {x['mean'] / floor:5.1f} x floor")
print("goal: a whole headless match under 8 ms")
PY
else
  for cmd in "$match" "$game --version" "$floor"; do
    start=$(date +%s%N)
    for _ in $(seq 50); do $cmd >/dev/null; done
    echo "$(( ($(date +%s%N) - start) / 50000 )) us  $cmd"
  done
fi
