#!/usr/bin/env bash
# crossrace-web under load: durable stake registrations per second at 64 and
# 1000 connections with the server pinned to two cores, beside its cheapest path in the
# same run; match settlements beside the plain stake registration in the
# same run; 1000 clients at one request a second; 200 slow clients held. $1: the build folder.
set -euo pipefail
build="${1:-build/release}"
server="$build/server/web/crossrace-web"
load="$build/bench/web/web_load"
if [ ! -x "$server" ] || [ ! -x "$load" ]; then
  echo "web.sh: build $server and $load first" >&2
  exit 1
fi
cpus=$(nproc)
if [ "$cpus" -lt 3 ]; then
  echo "web.sh: $cpus cores; the server needs two of its own and the load one more" >&2
  exit 1
fi
# The server gets cores 0 and 1; the load runs on the others.
exec taskset -c "2-$((cpus - 1))" "$load" --server "$server" --server-cpus 0,1 --connections 64 --seconds 3
