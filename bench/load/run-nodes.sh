#!/usr/bin/env bash
# The relay scenario of run.sh over several ludo-server nodes of one deployment: a fresh
# PostgreSQL and Redis of its own (PostgreSQL on a unix socket in a temporary folder, run as the
# postgres user when started as root; Redis on a unix socket, no persistence), NODES nodes on
# them, and load.js with its clients spread over the nodes in turn, so the four members of a
# room sit on different nodes. It samples the CPU (utime+stime) of all nodes together, and of
# Redis, over the send phase, stops everything by PID and prints one JSON line.
#
#   ./run-nodes.sh N [P_ms=250] [D_s=20]
#   env: NODES=3 BASE_PORT=7800 THREADS=2 LUDO_SERVER=path/to/ludo-server WORKERS JOIN_RATE ...
#   SHARED=0 NODES=1: the same load on one node alone (SQLite, rooms in memory), the other side
#   of the comparison, started with the same flags.
#
# Every client comes from 127.0.0.1, so the per-address bounds (connections, logins, new
# accounts) are raised to admit all of them. Loopback only; every wait is bounded.
set -u
cd "$(dirname "$0")"
HERE=$(pwd)

N=${1:?usage: run-nodes.sh N [P_ms] [D_s]}
P=${2:-250}
D=${3:-20}
NODES=${NODES:-3}
SHARED=${SHARED:-1}
BASE_PORT=${BASE_PORT:-7800}
THREADS=${THREADS:-2}
SERVER=${LUDO_SERVER:-$HERE/../../build/app/ludo-server}
PGBIN=${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$SERVER" ] || { echo "run-nodes.sh: no server binary at $SERVER (set LUDO_SERVER)" >&2; exit 1; }
[ -x "$PGBIN/postgres" ] || { echo "run-nodes.sh: no PostgreSQL server (scripts/install-deps)" >&2; exit 1; }
command -v redis-server >/dev/null || { echo "run-nodes.sh: no redis-server (scripts/install-deps)" >&2; exit 1; }
[ -d node_modules/ws ] || npm ci --no-audit --no-fund >&2 || exit 1

ulimit -Hn 65536 2>/dev/null || true
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

TMP=$(mktemp -d "${DATA_ROOT:-/tmp}/ludo-bench-nodes.XXXXXX")
chmod 755 "$TMP"
PG_PID=""
REDIS_PID=""
NODE_PIDS=()
LPID=""
AS=()
[ "$(id -u)" = 0 ] && AS=(runuser -u postgres --)
cleanup() {
  [ -n "$LPID" ] && kill -0 "$LPID" 2>/dev/null && kill -TERM "$LPID" 2>/dev/null
  for pid in "${NODE_PIDS[@]}" $REDIS_PID $PG_PID; do
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  done
  if [ "${KEEP_TMP:-0}" = 1 ]; then echo "run-nodes.sh: logs kept in $TMP" >&2; else rm -rf "$TMP"; fi
}
trap cleanup EXIT
die() { echo "run-nodes.sh: $*" >&2; exit 1; }

start_engines() {
# PostgreSQL without fsync (the figure of interest is the relay, not the disk).
mkdir -p "$TMP/pg"
[ ${#AS[@]} -gt 0 ] && chown postgres "$TMP/pg"
chmod 700 "$TMP/pg"
"${AS[@]}" "$PGBIN/initdb" -D "$TMP/pg/data" -A trust -U ludo -E UTF8 --locale=C --no-sync >"$TMP/initdb.log" 2>&1 \
  || die "initdb failed: $(tail -n 5 "$TMP/initdb.log")"
"${AS[@]}" "$PGBIN/postgres" -D "$TMP/pg/data" -k "$TMP/pg" -p 5433 -c listen_addresses= -c max_connections=200 \
  -c fsync=off >"$TMP/pg.log" 2>&1 &
PG_PID=$!
mkdir -p "$TMP/redis"
redis-server --port 0 --unixsocket "$TMP/redis/r.sock" --unixsocketperm 700 --save "" --appendonly no \
  >"$TMP/redis.log" 2>&1 &
REDIS_PID=$!
STORE="postgresql:///ludo?host=$TMP/pg&port=5433&user=ludo"
for _ in $(seq 1 100); do
  psql "postgresql:///postgres?host=$TMP/pg&port=5433&user=ludo" -qc "create database ludo" >/dev/null 2>&1 && break
  sleep 0.1
done
[ -S "$TMP/redis/r.sock" ] || sleep 1
}
SHARED_ARGS=()
if [ "$SHARED" = 1 ]; then
  start_engines
  SHARED_ARGS=(--store "$STORE" --bus "redis://$TMP/redis/r.sock")
fi

PORTS=""
for k in $(seq 0 $((NODES - 1))); do
  port=$((BASE_PORT + k))
  mkdir -p "$TMP/n$k"
  "$SERVER" --listen "127.0.0.1:$port" --data "$TMP/n$k/data" --threads "$THREADS" \
    --max-connections-per-address $((N + 1000)) --logins-per-minute $((N * 10)) \
    --new-accounts-per-minute $((N * 10)) "${SHARED_ARGS[@]}" --node-id "n$k" >"$TMP/n$k/out" 2>"$TMP/n$k/err" &
  NODE_PIDS+=($!)
  PORTS="$PORTS${PORTS:+,}$port"
done
for k in $(seq 0 $((NODES - 1))); do
  for _ in $(seq 1 150); do grep -q '^LISTENING' "$TMP/n$k/out" 2>/dev/null && break; sleep 0.1; done
  grep -q '^LISTENING' "$TMP/n$k/out" || die "node $k did not listen: $(tail -n 5 "$TMP/n$k/err")"
done

cpu_ticks() { local t=0; for pid in "$@"; do t=$((t + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0))); done; echo $t; }
now_s() { date +%s.%N; }
CLK=$(getconf CLK_TCK)

PORTS=$PORTS node load.js "$N" "$P" "$D" >"$TMP/load.out" 2>"$TMP/load.err" &
LPID=$!
LIMIT=$(( (180 + D + 90) * 20 ))
T0=""; C0=""; R0=""; T1=""; C1=""; R1=""
for _ in $(seq 1 "$LIMIT"); do
  if [ -z "$T0" ] && grep -q '^SEND_START' "$TMP/load.out"; then
    T0=$(now_s); C0=$(cpu_ticks "${NODE_PIDS[@]}"); R0=$(cpu_ticks $REDIS_PID)
  fi
  if [ -n "$T0" ] && [ -z "$T1" ] && grep -q '^SEND_END' "$TMP/load.out"; then
    T1=$(now_s); C1=$(cpu_ticks "${NODE_PIDS[@]}"); R1=$(cpu_ticks $REDIS_PID)
  fi
  kill -0 "$LPID" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$LPID" 2>/dev/null && { echo "run-nodes.sh: load.js still running after the bound" >&2; kill -TERM "$LPID"; }
wait "$LPID"; LRC=$?
LPID=""
ALIVE=true
for pid in "${NODE_PIDS[@]}"; do kill -0 "$pid" 2>/dev/null || ALIVE=false; done
cat "$TMP/load.err" >&2
RESULT=$(sed -n 's/^RESULT //p' "$TMP/load.out" | tail -n 1)
[ -n "$RESULT" ] || RESULT='{}'
if [ -n "$T1" ]; then
  CPU_JSON=$(awk -v c0="$C0" -v c1="$C1" -v r0="$R0" -v r1="$R1" -v t0="$T0" -v t1="$T1" -v clk="$CLK" \
    'BEGIN { s=(c1-c0)/clk; r=(r1-r0)/clk; w=t1-t0;
             printf "{\"server_cpu_s\":%.2f,\"redis_cpu_s\":%.2f,\"send_wall_s\":%.2f,\"server_cpu_pct_of_core\":%.1f,\"redis_cpu_pct_of_core\":%.1f}", s, r, w, 100*s/w, 100*r/w }')
else
  CPU_JSON='{"server_cpu_s":null,"redis_cpu_s":null}'
fi
jq -c -n --argjson r "$RESULT" --argjson cpu "$CPU_JSON" --argjson lrc "$LRC" --argjson alive "$ALIVE" \
  --arg nodes "$NODES" --argjson shared "$SHARED" --arg threads "$THREADS" --arg load "$(cut -d' ' -f1-3 /proc/loadavg)" --arg nproc "$(nproc)" \
  '$r + $cpu + { server: "ludo-server", nodes: ($nodes|tonumber), shared_engines: ($shared == 1), server_threads: ($threads|tonumber),
     servers_alive_after: $alive, load_exit: $lrc, nproc: ($nproc|tonumber), loadavg_after: $load }
   | . + { server_cpu_s_per_1k_delivered:
             (if (.received // 0) > 0 and .server_cpu_s != null then (.server_cpu_s / (.received / 1000) * 10000 | round / 10000) else null end),
           redis_cpu_s_per_1k_delivered:
             (if (.received // 0) > 0 and .redis_cpu_s != null then (.redis_cpu_s / (.received / 1000) * 10000 | round / 10000) else null end) }'
