#!/usr/bin/env bash
# Runs the same relay scenario against ludo-server (on each thread count asked for, and
# optionally against a second build of it) and against the peer relay (a one-process Node room
# server kept in the shared benchmark folder), one after the other on this machine, with the
# same client count, and prints them side by side with the ratios, then one table of all N.
#
#   ./compare.sh [N ...]          default: 2000 4000; env P_MS=250 D_S=20
#   env THREADS_LIST="1 2"        ours runs once per thread count (default: "$THREADS" or 2)
#   env BASE_SERVER=path          also runs that build at each thread count ("base"): ratios
#                                 base / ours show what a change won (above 1: ours is better)
#   env PEER=0                    leaves the peer out (a build-against-build comparison)
#   env PEER_SRC=/work/shared/bench/colyseus (its run.sh and load client are used unchanged)
#   env SERVER_CPUS_1=1 SERVER_CPUS_2=1,2 ... LOAD_CPUS=4-14 PEER_CPUS=(the cores of the
#                                 largest thread count): taskset CPU lists; empty values: unpinned
#
# The peer is pinned through a `node` shim first on its PATH: its server.js goes to PEER_CPUS,
# its load client to LOAD_CPUS, so its run.sh stays as it is. The peer has the cores of our
# largest thread count in every comparison, which is the stricter test for one thread.
# Raw JSON lines go to compare-results.jsonl beside this script. Loopback only.
set -u
cd "$(dirname "$0")"
HERE=$(pwd)
P=${P_MS:-250}
D=${D_S:-20}
PEER_SRC=${PEER_SRC:-/work/shared/bench/colyseus}
NS=("$@")
[ ${#NS[@]} -gt 0 ] || NS=(2000 4000)
read -r -a TLIST <<<"${THREADS_LIST:-${THREADS:-2}}"
OUT="$HERE/compare-results.jsonl"
LOAD_CPUS=${LOAD_CPUS-4-14}
cpus_for() {  # default pinning of a T-thread server: cores 1..T
  local var="SERVER_CPUS_$1"
  if [ -n "${!var+x}" ]; then echo "${!var}"; else seq -s, 1 "$1"; fi
}
MAXT=0
for t in "${TLIST[@]}"; do [ "$t" -gt "$MAXT" ] && MAXT=$t; done
PEER_CPUS=${PEER_CPUS-$(cpus_for "$MAXT")}

SHIM=""
if [ "${PEER:-1}" != 0 ]; then
  # The peer's folder is read-only; install its pinned packages in a copy.
  PEER_DIR=${PEER_DIR:-/tmp/ludo-peer-bench}
  if [ ! -d "$PEER_DIR/node_modules" ]; then
    rm -rf "$PEER_DIR" && mkdir -p "$PEER_DIR" && cp -r "$PEER_SRC"/. "$PEER_DIR"/ && chmod -R u+w "$PEER_DIR"
    (cd "$PEER_DIR" && npm ci --no-audit --no-fund >&2) || { echo "compare.sh: peer install failed" >&2; exit 1; }
  fi
  SHIM=$(mktemp -d /tmp/ludo-peer-shim.XXXXXX)
  trap 'rm -rf "$SHIM"' EXIT
  REAL_NODE=$(command -v node)
  cat >"$SHIM/node" <<EOF
#!/bin/sh
if [ "\$1" = server.js ] && [ -n "$PEER_CPUS" ]; then exec taskset -c "$PEER_CPUS" "$REAL_NODE" "\$@"; fi
if [ "\$1" = load.js ] && [ -n "$LOAD_CPUS" ]; then exec taskset -c "$LOAD_CPUS" "$REAL_NODE" "\$@"; fi
exec "$REAL_NODE" "\$@"
EOF
  chmod +x "$SHIM/node"
fi
[ -d node_modules/ws ] || npm ci --no-audit --no-fund >&2 || exit 1

# One line of the detail block: a figure of ours against another side.
detail() {  # $1 ours json, $2 other json, $3 other's label
  jq -r -n --argjson o "${1:-{\}}" --argjson p "${2:-{\}}" --arg who "$3" '
    def r(a; b): if (a == null or b == null or a == 0) then "-" else ((b / a * 100 | round) / 100 | tostring) end;
    def per1k(x): if (x.server_cpu_s == null or x.received == null or x.received == 0) then null
                  else (x.server_cpu_s / (x.received / 1000) * 10000 | round) / 10000 end;
    def kb(x): if (x.server_peak_rss_mb == null) then null else (x.server_peak_rss_mb * 1024 / x.n * 10 | round) / 10 end;
    "N=\($o.n), ours on \($o.server_threads) thread(s) [cpus \($o.server_cpus)] against \($who)  (ratio = \($who) / ours; above 1 means ours is better, except for clients connected)  load \($o.loadavg_after)",
    "  clients connected      ours \($o.clients_connected)  \($who) \($p.clients_connected)",
    "  join p50/p99 ms        ours \($o.join_ms.p50)/\($o.join_ms.p99)  \($who) \($p.join_ms.p50)/\($p.join_ms.p99)  p99 ratio \(r($o.join_ms.p99; $p.join_ms.p99))",
    "  relay p50 ms           ours \($o.lat_ms.p50)  \($who) \($p.lat_ms.p50)  ratio \(r($o.lat_ms.p50; $p.lat_ms.p50))",
    "  relay p99 ms           ours \($o.lat_ms.p99)  \($who) \($p.lat_ms.p99)  ratio \(r($o.lat_ms.p99; $p.lat_ms.p99))",
    "  relay p999 ms          ours \($o.lat_ms.p999)  \($who) \($p.lat_ms.p999)  ratio \(r($o.lat_ms.p999; $p.lat_ms.p999))",
    "  events lost            ours \($o.loss)  \($who) \($p.loss)",
    "  CPU s / 1000 relayed   ours \(per1k($o))  \($who) \(per1k($p))  ratio \(r(per1k($o); per1k($p)))",
    "  peak RSS KiB / client  ours \(kb($o))  \($who) \(kb($p))  ratio \(r(kb($o); kb($p)))",
    "  server CPU % of core   ours \($o.server_cpu_pct_of_core)  \($who) \($p.server_cpu_pct_of_core)"'
}

ROWS=()
ours_run() {  # $1 server binary, $2 threads, $3 N
  LUDO_SERVER=$1 THREADS=$2 SERVER_CPUS=$(cpus_for "$2") LOAD_CPUS=$LOAD_CPUS PORT=${PORT_OURS:-7795} \
    ./run.sh "$3" "$P" "$D" 2>/dev/null
}
for n in "${NS[@]}"; do
  peer=""
  if [ "${PEER:-1}" != 0 ]; then
    echo "compare.sh: N=$n peer [cpus $PEER_CPUS]  load $(cut -d' ' -f1 /proc/loadavg)" >&2
    peer=$(cd "$PEER_DIR" && PATH="$SHIM:$PATH" PORT=${PORT_PEER:-25690} ./run.sh "$n" "$P" "$D" 2>/dev/null)
    [ -n "$peer" ] || peer='{}'
    echo "$peer" | jq -c --arg c "$PEER_CPUS" '. + {side: "peer", server_cpus: $c}' >>"$OUT"
    sleep 3
  fi
  for t in "${TLIST[@]}"; do
    echo "compare.sh: N=$n ours on $t thread(s)  load $(cut -d' ' -f1 /proc/loadavg)" >&2
    ours=$(ours_run "${LUDO_SERVER:-$HERE/../../build/app/ludo-server}" "$t" "$n")
    [ -n "$ours" ] || ours='{}'
    echo "$ours" | jq -c '. + {side: "ours"}' >>"$OUT"
    sleep 3
    base=""
    if [ -n "${BASE_SERVER:-}" ]; then
      echo "compare.sh: N=$n base on $t thread(s)  load $(cut -d' ' -f1 /proc/loadavg)" >&2
      base=$(ours_run "$BASE_SERVER" "$t" "$n")
      [ -n "$base" ] || base='{}'
      echo "$base" | jq -c '. + {side: "base"}' >>"$OUT"
      sleep 3
      detail "$ours" "$base" base
    fi
    [ -n "$peer" ] && detail "$ours" "$peer" peer
    ROWS+=("$(jq -c -n --argjson o "$ours" --argjson b "${base:-null}" --argjson p "${peer:-null}" '{o: $o, b: $b, p: $p}')")
  done
done

# The table: for each N and thread count, p99, lost and events per CPU-second of each side,
# and the ratios of the others' figures to ours.
echo
printf '%s\n' "${ROWS[@]}" | jq -r -s '
  def eps(x): if (x == null or x.server_cpu_s == null or x.server_cpu_s == 0 or x.received == null) then null
              else (x.received / x.server_cpu_s | round) end;
  def r(a; b): if (a == null or b == null or a == 0) then "-" else ((b / a * 100 | round) / 100 | tostring) end;
  def cell(x): if x == null then "-" else "\(x.lat_ms.p99 // "-") / \(x.loss // "-") / \(eps(x) // "-")" end;
  "| N | threads | ours p99 ms / lost / events per CPU-s | base | peer | p99 ratio base/ours | events per CPU-s ratio ours/base | p99 ratio peer/ours | events per CPU-s ratio ours/peer |",
  "|---:|---:|---|---|---|---:|---:|---:|---:|",
  (.[] | "| \(.o.n) | \(.o.server_threads) | \(cell(.o)) | \(cell(.b)) | \(cell(.p)) | \(if .b == null then "-" else r(.o.lat_ms.p99; .b.lat_ms.p99) end) | \(if .b == null then "-" else r(eps(.b); eps(.o)) end) | \(if .p == null then "-" else r(.o.lat_ms.p99; .p.lat_ms.p99) end) | \(if .p == null then "-" else r(eps(.p); eps(.o)) end) |")'
