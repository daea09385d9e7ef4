#!/usr/bin/env bash
# The window's CPU and memory on a still screen (the login of a fresh install)
# and during a match (its autopilot playing a seat against three computers)
# beside a bare SDL2 loop that presents in step with the display, in the same
# run, on the display there is or on a virtual one (Xvfb).
set -euo pipefail
build="${1:-build/release}"
game="$build/src/app/crossrace"
floor="$build/bench/still_floor"
seconds="${STILL_SECONDS:-5}"
home="$(mktemp -d)"
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "skipped: no display and no Xvfb (install xvfb)"
    exit 0
  fi
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" SDL_AUDIODRIVER=dummy

# CPU ticks (user + system) a program uses in `seconds` after `settle` seconds,
# and its resident memory (KiB) at the end: "ticks kib".
cpu_of() {
  local settle="$1"
  shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$settle"
  local a b rss
  a=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$seconds"
  b=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$(( b - a )) $rss"
}
ticks=$(getconf CLK_TCK)
read -r floor_cpu floor_rss < <(cpu_of 1 "$floor")
read -r still_cpu still_rss < <(cpu_of 1 "$game")
rm -rf "$home"/* 2>/dev/null || true
# A match under way: past the login, the menu and the board's first seconds.
read -r match_cpu match_rss < <(cpu_of 6 "$game" --autopilot --mode Offline --seats 4)
# The loop again after them: on a busy machine its share drifts, so the reference is the mean of both.
read -r floor_cpu2 _ < <(cpu_of 1 "$floor")
python3 - "$ticks" "$seconds" "$floor_cpu" "$floor_rss" "$still_cpu" "$still_rss" "$match_cpu" "$match_rss" \
  "$floor_cpu2" <<'PY'
import sys
ticks, seconds = (float(x) for x in sys.argv[1:3])
floor, floor_rss, still, still_rss, match, match_rss, floor2 = (float(x) for x in sys.argv[3:])
floor = (floor + floor2) / 2
def pct(t): return 100 * t / ticks / seconds
f = pct(floor)
def line(what, t, rss, goal):
    g = pct(t)
    ratio = g / f if f else float("inf")
    more = (rss - floor_rss) / 1024
    ok = "meets" if ratio <= goal and more <= 20 else "MISSES"
    print(f"{what:38s} {g:5.1f} % of a core  {ratio:4.2f} x the loop (goal {goal:.1f} x)   "
          f"{rss / 1024:5.0f} MB, {more:+4.0f} MB beside the loop (goal +20)   {ok} the goal")
print(f"{'bare SDL2 loop, presenting in step:':38s} {f:5.1f} % of a core                              {floor_rss / 1024:5.0f} MB")
line("crossrace, still login screen:", still, still_rss, 1.2)
line("crossrace, a match (autopilot, 4 seats):", match, match_rss, 2.0)
PY
