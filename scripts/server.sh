#!/usr/bin/env bash
# Runs the score service on this machine: installs what is missing (scripts/setup.sh), builds
# ovalith-server and its worker when needed, starts a Redis of its own with the shipped
# configuration in its own folder under the data folder ($XDG_DATA_HOME/ovalith/server, so
# ~/.local/share/ovalith/server), on a free loopback port, then the service, and prints the
# service's address once it answers. Ctrl-C stops both and leaves nothing running.
#
#   scripts/server.sh [--build DIR] [ovalith-server options...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=build
if [ "${1:-}" = "--build" ]; then
  build=$2
  shift 2
fi

bash scripts/setup.sh >/dev/null
if [ ! -x "$build/server/ovalith-server" ] || [ ! -x "$build/server/ovalith-verifier" ]; then
  echo "server: building ovalith-server in $build/"
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j 6 --target ovalith-server ovalith-verifier >/dev/null
fi
server="$root/$build/server/ovalith-server"

data="${XDG_DATA_HOME:-$HOME/.local/share}/ovalith/server"
mkdir -p "$data"
chmod 700 "$data"
# The Redis user's password, made once, mode 0600; Redis keeps only its hash (users.acl).
"$server" --init-redis "$data/secrets"

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
redis_port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 40000))
  if port_free "$candidate"; then redis_port=$candidate; break; fi
done
[ -n "$redis_port" ] || { echo "server: no free loopback port for Redis" >&2; exit 1; }

mkdir -p "$data/redis"
chmod 700 "$data/redis"
cat >"$data/redis/redis.conf" <<CONF
include $root/server/redis/ovalith-redis.conf
port $redis_port
dir $data/redis
aclfile $data/secrets/users.acl
supervised no
CONF
chmod 600 "$data/redis/redis.conf"

redis_pid=""
server_pid=""
stop() {
  trap - INT TERM EXIT
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$redis_pid" ] && kill "$redis_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && wait "$server_pid" 2>/dev/null || true
  [ -n "$redis_pid" ] && wait "$redis_pid" 2>/dev/null || true
  echo "server: stopped"
}
trap stop INT TERM EXIT

redis-server "$data/redis/redis.conf" >"$data/redis/redis.log" 2>&1 &
redis_pid=$!
for _ in $(seq 1 100); do
  if ! port_free "$redis_port"; then break; fi
  kill -0 "$redis_pid" 2>/dev/null || { echo "server: Redis did not start (see $data/redis/redis.log)" >&2; exit 1; }
  sleep 0.05
done

rm -f "$data/port"
"$server" --listen 127.0.0.1:0 --port-file "$data/port" --redis "127.0.0.1:$redis_port" \
  --redis-password-file "$data/secrets/redis-password" --deployment "$root/data/deployment.json" "$@" &
server_pid=$!

healthy() {
  local port=$1 status
  exec 4<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&4
  read -r _ status _ <&4 || true
  exec 4>&-
  [ "$status" = "200" ]
}
for _ in $(seq 1 200); do
  kill -0 "$server_pid" 2>/dev/null || { echo "server: ovalith-server did not start" >&2; exit 1; }
  if [ -s "$data/port" ] && healthy "$(cat "$data/port")" 2>/dev/null; then
    echo "http://127.0.0.1:$(cat "$data/port")"
    break
  fi
  sleep 0.05
done
wait "$server_pid"
