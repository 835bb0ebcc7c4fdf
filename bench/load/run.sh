#!/usr/bin/env bash
# One benchmark run against ludo-server: start it on a fresh data directory, wait until it
# listens, run load.js as a separate process, sample the server's CPU (utime+stime from
# /proc/PID/stat) over the send phase and its peak RSS (VmHWM), stop the server by PID, and
# print one summary line of JSON on stdout.
#
#   ./run.sh N [P_ms=250] [D_s=20]
#   env: PORT=7790 THREADS=2 LUDO_SERVER=path/to/ludo-server WORKERS JOIN_RATE ... (see load.js)
#   SERVER_CPUS=1,2 LOAD_CPUS=4-14: taskset CPU lists for the server and for the load client
#   (empty: not pinned), so the two do not compete for the same cores.
#   PERF_OUT=file: records the server's call graph over the send phase (perf record -g).
#   DATA_ROOT=/tmp: where the server's fresh data directory goes. Every login commits to the
#   store with fsync, so on a shared, busy disk the join times measure the disk; DATA_ROOT=/dev/shm
#   takes the disk out (say so when quoting such figures).
#
# Only 127.0.0.1 is used. Every wait below is bounded.
set -u
cd "$(dirname "$0")"
HERE=$(pwd)

N=${1:?usage: run.sh N [P_ms] [D_s]}
P=${2:-250}
D=${3:-20}
export PORT=${PORT:-7790}
THREADS=${THREADS:-2}
SERVER=${LUDO_SERVER:-$HERE/../../build-net/app/ludo-server}
[ -x "$SERVER" ] || { echo "run.sh: no server binary at $SERVER (set LUDO_SERVER)" >&2; exit 1; }
[ -d node_modules/ws ] || npm ci --no-audit --no-fund >&2 || exit 1

ulimit -Hn 65536 2>/dev/null || true
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
NOFILE=$(ulimit -n)

TMP=$(mktemp -d "${DATA_ROOT:-/tmp}/ludo-bench.XXXXXX")
SPID=""
LPID=""
cleanup() {
  if [ -n "$LPID" ] && kill -0 "$LPID" 2>/dev/null; then kill -TERM "$LPID" 2>/dev/null; fi
  if [ -n "$SPID" ] && kill -0 "$SPID" 2>/dev/null; then
    kill -TERM "$SPID" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$SPID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$SPID" 2>/dev/null && kill -KILL "$SPID" 2>/dev/null
  fi
  if [ "${KEEP_TMP:-0}" = 1 ]; then echo "run.sh: logs kept in $TMP" >&2; else rm -rf "$TMP"; fi
}
trap cleanup EXIT

die() { echo "run.sh: $*" >&2; [ -f "$TMP/server.err" ] && tail -n 20 "$TMP/server.err" >&2; exit 1; }

if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then die "127.0.0.1:$PORT already in use"; fi

# Every client comes from 127.0.0.1, so the per-address bounds (connections, logins, new
# accounts) must admit all of them at once; the request rate per session stays at its default
# (each client sends 4 events per second). Older builds lack some of these settings: only the
# ones the binary advertises are passed, so a build from before them can be measured too.
HELP=$("$SERVER" --help 2>&1)
has() { grep -q -- "$1 " <<<"$HELP"; }
LIMITS=(--max-connections-per-address $((N + 1000)))
has --max-connections && LIMITS+=(--max-connections $((N + 1000)))
has --logins-per-minute && LIMITS+=(--logins-per-minute $((N + 1000)))
has --new-accounts-per-minute && LIMITS+=(--new-accounts-per-minute $((N + 1000)))
# taskset execs its command, so $! stays the server's own PID.
PIN_SERVER=(); [ -n "${SERVER_CPUS:-}" ] && PIN_SERVER=(taskset -c "$SERVER_CPUS")
PIN_LOAD=(); [ -n "${LOAD_CPUS:-}" ] && PIN_LOAD=(taskset -c "$LOAD_CPUS")
"${PIN_SERVER[@]}" "$SERVER" --listen "127.0.0.1:$PORT" --data "$TMP/data" --threads "$THREADS" \
  "${LIMITS[@]}" ${SERVER_ARGS:-} >"$TMP/server.out" 2>"$TMP/server.err" &
SPID=$!

for _ in $(seq 1 150); do
  grep -q '^LISTENING' "$TMP/server.out" 2>/dev/null && break
  kill -0 "$SPID" 2>/dev/null || die "server exited early"
  sleep 0.1
done
grep -q '^LISTENING' "$TMP/server.out" || die "server did not listen within 15 s"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }
hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
now_s() { date +%s.%N; }
CLK=$(getconf CLK_TCK)
RSS_IDLE=$(rss_kb "$SPID")

"${PIN_LOAD[@]}" node load.js "$N" "$P" "$D" >"$TMP/load.out" 2>"$TMP/load.err" &
LPID=$!
PERF_PID=""

LIMIT=$(( (180 + D + 90) * 20 ))
T0=""; C0=""; T1=""; C1=""; RSS_SEND=""; RSS_END=""; FDS_SEND=""
for _ in $(seq 1 "$LIMIT"); do
  if [ -z "$T0" ] && grep -q '^SEND_START' "$TMP/load.out"; then
    T0=$(now_s); C0=$(cpu_ticks "$SPID"); RSS_SEND=$(rss_kb "$SPID")
    FDS_SEND=$(ls "/proc/$SPID/fd" 2>/dev/null | wc -l)
    if [ -n "${PERF_OUT:-}" ]; then
      perf record -q -e cpu-clock -g -p "$SPID" -o "$PERF_OUT" -- sleep "$D" >/dev/null 2>&1 &
      PERF_PID=$!
    fi
  fi
  if [ -n "$T0" ] && [ -z "$T1" ] && grep -q '^SEND_END' "$TMP/load.out"; then
    T1=$(now_s); C1=$(cpu_ticks "$SPID"); RSS_END=$(rss_kb "$SPID")
  fi
  kill -0 "$LPID" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$LPID" 2>/dev/null; then
  echo "run.sh: load.js still running after the time bound; stopping it" >&2
  kill -TERM "$LPID" 2>/dev/null
fi
wait "$LPID"; LRC=$?
LPID=""
[ -n "$PERF_PID" ] && wait "$PERF_PID"
HWM=$(hwm_kb "$SPID")
SERVER_ALIVE=true; kill -0 "$SPID" 2>/dev/null || SERVER_ALIVE=false

cat "$TMP/load.err" >&2
RESULT=$(sed -n 's/^RESULT //p' "$TMP/load.out" | tail -n 1)
[ -n "$RESULT" ] || RESULT='{}'

if [ -n "$T0" ] && [ -n "$T1" ] && [ -n "$C0" ] && [ -n "$C1" ]; then
  CPU_JSON=$(awk -v c0="$C0" -v c1="$C1" -v t0="$T0" -v t1="$T1" -v clk="$CLK" \
    'BEGIN { s=(c1-c0)/clk; w=t1-t0; printf "{\"server_cpu_s\":%.2f,\"send_wall_s\":%.2f,\"server_cpu_pct_of_core\":%.1f}", s, w, 100*s/w }')
else
  CPU_JSON='{"server_cpu_s":null,"send_wall_s":null,"server_cpu_pct_of_core":null}'
fi

jq -c -n \
  --argjson r "$RESULT" --argjson cpu "$CPU_JSON" \
  --arg hwm "${HWM:-}" --arg idle "${RSS_IDLE:-}" --arg rsend "${RSS_SEND:-}" --arg rend "${RSS_END:-}" \
  --argjson lrc "$LRC" --argjson alive "$SERVER_ALIVE" --arg threads "$THREADS" --arg droot "${DATA_ROOT:-/tmp}" --arg scpus "${SERVER_CPUS:-}" \
  --arg nproc "$(nproc)" --arg load "$(cut -d' ' -f1-3 /proc/loadavg)" \
  --arg node "$(node -v)" --argjson nofile "$NOFILE" --arg fds "${FDS_SEND:-}" \
  '$r + $cpu + {
     server: "ludo-server", server_threads: ($threads|tonumber), data_root: $droot, server_cpus: $scpus,
     server_peak_rss_mb: (if $hwm == "" then null else (($hwm|tonumber)/1024*10|round/10) end),
     server_rss_idle_mb: (if $idle == "" then null else (($idle|tonumber)/1024*10|round/10) end),
     server_rss_at_send_start_mb: (if $rsend == "" then null else (($rsend|tonumber)/1024*10|round/10) end),
     server_rss_at_send_end_mb: (if $rend == "" then null else (($rend|tonumber)/1024*10|round/10) end),
     server_fds_at_send_start: (if $fds == "" then null else ($fds|tonumber) end),
     server_alive_after: $alive, load_exit: $lrc,
     nproc: ($nproc|tonumber), loadavg_after: $load, node: $node, nofile: $nofile }'
