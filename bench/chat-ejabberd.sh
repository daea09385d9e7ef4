#!/usr/bin/env bash
# Players signing in to the chat server with presence and the invitation
# channel, the server on two cores (taskset): ejabberd (one node of ours,
# tickets checked locally, the channel's joins answered by our module, then by
# mod_muc's room) up to 10,000 players, beside Prosody on the same job in the
# same run at a count it manages in a minute. $1: the build folder.
#   CHAT_BENCH_EJABBERD_STEPS (default 10000)  CHAT_BENCH_PROSODY_STEPS (default 1000)
#   CHAT_BENCH_IN_FLIGHT (sign-ins at once per load process, default 600)  CHAT_BENCH_LOG  CHAT_BENCH_KEEP
set -euo pipefail
build="${1:-build/release}"
cd "$(dirname "$0")/.."
web="$build/server/web/crossrace-web"
load="$build/bench/chat/chat_load"
chatauth="$build/server/chatauth/crossrace-chatauth"
for program in "$web" "$load" "$chatauth"; do
  [ -x "$program" ] || { echo "chat-ejabberd.sh: build $program first" >&2; exit 1; }
done
cpus=$(nproc)
if [ "$cpus" -lt 4 ]; then
  echo "chat-ejabberd.sh: $cpus cores; the chat server needs two of its own and the load two more" >&2
  exit 1
fi
ejabberd_steps="${CHAT_BENCH_EJABBERD_STEPS:-10000}"
prosody_steps="${CHAT_BENCH_PROSODY_STEPS:-1000}"
# Every client is a socket on each side.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

tmp="$(mktemp -d)"
# The key crossrace-web proves its token answers to the chat server with.
(umask 077 && head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$tmp/service.key" && echo >> "$tmp/service.key")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${CHAT_BENCH_KEEP:-}" ]; then echo "kept $tmp" >&2; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_line() {  # file, seconds
  for _ in $(seq $(( $2 * 20 ))); do grep -q "listening on" "$1" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}

# crossrace-web makes the accounts and tickets and answers Prosody's token checks, off the server's cores.
taskset -c "2-$((cpus - 1))" "$web" --listen 127.0.0.1:0 --db "$tmp/web.db" --service-key-file "$tmp/service.key" >"$tmp/web.out" 2>/dev/null &
pids+=($!)
wait_line "$tmp/web.out" 5 || { echo "chat-ejabberd.sh: crossrace-web did not start" >&2; exit 1; }
web_url="$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$tmp/web.out" | head -1)"

run_load() {  # label, server pid, port, steps, extra args
  echo "-- $1 on cores 0-1; load on cores 2-$((cpus - 1))"
  taskset -c "2-$((cpus - 1))" "$load" --web "$web_url" --chat "127.0.0.1:$3" --steps "$4" --messages 100 \
    --server-pid "$2" --in-flight "${CHAT_BENCH_IN_FLIGHT:-600}" "${@:5}"
}

port=$(free_port)
taskset -c 0,1 deploy/chat/run --port "$port" --web "$web_url" --service-key-file "$tmp/service.key" --data "$tmp/prosody" --log error \
  --stanza-rate 100000 >"$tmp/prosody.out" 2>&1 &
pids+=($!)
wait_line "$tmp/prosody.out" 10 || { echo "chat-ejabberd.sh: Prosody did not start" >&2; cat "$tmp/prosody.out" >&2; exit 1; }
prosody_pid=$(pgrep -P "${pids[1]}" -n 2>/dev/null || echo "${pids[1]}")
run_load "Prosody $(dpkg-query -W -f='${Version}' prosody 2>/dev/null), web tokens" "$prosody_pid" "$port" "$prosody_steps"
kill "${pids[1]}" 2>/dev/null || true

ejabberd_job() {  # how the channel's joins are answered, first address of the load's accounts
  port=$(free_port)
  taskset -c 0,1 deploy/ejabberd/run --node "bench$2" --port "$port" --dist-port "$(free_port)" --web "$web_url" \
    --data "$tmp/ejabberd$2" --log "${CHAT_BENCH_LOG:-error}" --stanza-rate 100000 --chatauth "$chatauth" \
    --channel-joins "$1" >"$tmp/ejabberd$2.out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  wait_line "$tmp/ejabberd$2.out" 30 || { echo "chat-ejabberd.sh: ejabberd did not start" >&2; cat "$tmp/ejabberd$2.out" >&2; exit 1; }
  run_load "ejabberd $(dpkg-query -W -f='${Version}' ejabberd 2>/dev/null), tickets, channel joins answered by the $1" \
    "$pid" "$port" "$ejabberd_steps" --tickets yes --first-address "$2"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
ejabberd_job server 5000
[ -n "${CHAT_BENCH_SKIP_ROOM:-}" ] || ejabberd_job room 10000
echo "goal: 10000 players online with presence and the channel in under 10 s on two cores"
