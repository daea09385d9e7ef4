#!/usr/bin/env bash
# The chat server (Prosody with our module) pinned to one core: how many of
# our clients it holds online with presence, and the p99 of a private message
# between two more clients at each load, beside the same two clients alone
# with the server in the same run. $1: the build folder.
#   CHAT_BENCH_STEPS (default 250,1000,1500)  CHAT_BENCH_MESSAGES (default 300)
set -euo pipefail
build="${1:-build/release}"
cd "$(dirname "$0")/.."
web="$build/server/web/crossrace-web"
load="$build/bench/chat/chat_load"
if [ ! -x "$web" ] || [ ! -x "$load" ]; then
  echo "chat.sh: build $web and $load first" >&2
  exit 1
fi
cpus=$(nproc)
if [ "$cpus" -lt 3 ]; then
  echo "chat.sh: $cpus cores; the chat server needs one of its own and the load two more" >&2
  exit 1
fi
steps="${CHAT_BENCH_STEPS:-250,1000,1500}"
most="${steps##*,}"
# Every client is a socket on each side.
ulimit -n $(( most * 2 + 1024 )) 2>/dev/null || ulimit -n "$(ulimit -Hn)"

tmp="$(mktemp -d)"
# The key crossrace-web proves its token answers to the chat server with.
(umask 077 && head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$tmp/service.key" && echo >> "$tmp/service.key")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# crossrace-web answers the token checks; it gets cores of its own too.
taskset -c "1-$((cpus - 1))" "$web" --listen 127.0.0.1:0 --db "$tmp/web.db" --service-key-file "$tmp/service.key" >"$tmp/web.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q "listening on" "$tmp/web.out" 2>/dev/null && break; sleep 0.05; done
web_url="$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$tmp/web.out" | head -1)"
[ -n "$web_url" ] || { echo "chat.sh: crossrace-web did not start" >&2; exit 1; }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
# The timed clients send one message as soon as the last arrived: far more
# than a player's 20 stanzas a second.
taskset -c 0 deploy/chat/run --port "$port" --web "$web_url" --service-key-file "$tmp/service.key" --data "$tmp/chat" --log error --stanza-rate 100000 >"$tmp/chat.out" 2>&1 &
pids+=($!)
for _ in $(seq 200); do grep -q "listening on" "$tmp/chat.out" 2>/dev/null && break; sleep 0.05; done
grep -q "listening on" "$tmp/chat.out" || { echo "chat.sh: the chat server did not start" >&2; cat "$tmp/chat.out" >&2; exit 1; }
chat_pid=$(pgrep -P "${pids[1]}" -n 2>/dev/null || echo "${pids[1]}")

echo "chat server (Prosody $(dpkg-query -W -f='${Version}' prosody 2>/dev/null)) on core 0; load on cores 1-$((cpus - 1))"
taskset -c "1-$((cpus - 1))" "$load" --web "$web_url" --chat "127.0.0.1:$port" --steps "$steps" \
  --messages "${CHAT_BENCH_MESSAGES:-300}" --server-pid "$chat_pid" ${CHAT_BENCH_ARGS:-}
