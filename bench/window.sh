#!/usr/bin/env bash
# The window's CPU on a still screen (the login of a fresh install) beside a
# bare SDL2 loop that presents in step with the display, in the same run, on
# the display there is or on a virtual one (Xvfb).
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

# CPU seconds (user + system) a program uses in `seconds`, after a second to settle.
cpu_of() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 1
  local a b
  a=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$seconds"
  b=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo $(( b - a ))
}
ticks=$(getconf CLK_TCK)
floor_cpu=$(cpu_of "$floor")
game_cpu=$(cpu_of "$game")
python3 - "$floor_cpu" "$game_cpu" "$ticks" "$seconds" <<'PY'
import sys
floor, game, ticks, seconds = (float(x) for x in sys.argv[1:])
f = 100 * floor / ticks / seconds
g = 100 * game / ticks / seconds
print(f"bare SDL2 loop, presenting in step:   {f:5.1f} % of a core")
print(f"crossrace, still login screen:         {g:5.1f} % of a core   {g / f if f else float('inf'):4.2f} x the loop")
print("goal: a still screen costs no more than the bare loop")
PY
