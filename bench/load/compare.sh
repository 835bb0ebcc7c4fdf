#!/usr/bin/env bash
# Runs the same relay scenario against ludo-server and against the peer relay (a one-process
# Node room server kept in the shared benchmark folder), one after the other on this machine,
# with the same client count, and prints both side by side with the ratios.
#
#   ./compare.sh [N ...]          default: 2000 4000; env P_MS=250 D_S=20 THREADS=2
#   env PEER_SRC=/work/shared/bench/colyseus (its run.sh and load client are used unchanged)
#
# Raw JSON lines go to compare-results.jsonl beside this script. Loopback only.
set -u
cd "$(dirname "$0")"
HERE=$(pwd)
P=${P_MS:-250}
D=${D_S:-20}
PEER_SRC=${PEER_SRC:-/work/shared/bench/colyseus}
NS=("$@")
[ ${#NS[@]} -gt 0 ] || NS=(2000 4000)
OUT="$HERE/compare-results.jsonl"

# The peer's folder is read-only; install its pinned packages in a copy.
PEER_DIR=${PEER_DIR:-/tmp/ludo-peer-bench}
if [ ! -d "$PEER_DIR/node_modules" ]; then
  rm -rf "$PEER_DIR" && mkdir -p "$PEER_DIR" && cp -r "$PEER_SRC"/. "$PEER_DIR"/ && chmod -R u+w "$PEER_DIR"
  (cd "$PEER_DIR" && npm ci --no-audit --no-fund >&2) || { echo "compare.sh: peer install failed" >&2; exit 1; }
fi
[ -d node_modules/ws ] || npm ci --no-audit --no-fund >&2 || exit 1

for n in "${NS[@]}"; do
  echo "compare.sh: N=$n ours" >&2
  ours=$(PORT=${PORT_OURS:-7795} ./run.sh "$n" "$P" "$D" 2>/dev/null)
  sleep 3
  echo "compare.sh: N=$n peer" >&2
  peer=$(cd "$PEER_DIR" && PORT=${PORT_PEER:-25690} ./run.sh "$n" "$P" "$D" 2>/dev/null)
  sleep 3
  echo "$ours" | jq -c '. + {side: "ours"}' >>"$OUT"
  echo "$peer" | jq -c '. + {side: "peer"}' >>"$OUT"
  jq -r -n --argjson o "${ours:-{\}}" --argjson p "${peer:-{\}}" '
    def r(a; b): if (a == null or b == null or a == 0) then "-" else ((b / a * 100 | round) / 100 | tostring) end;
    def per1k(x): if (x.server_cpu_s == null or x.received == null or x.received == 0) then null
                  else (x.server_cpu_s / (x.received / 1000) * 10000 | round) / 10000 end;
    def kb(x): if (x.server_peak_rss_mb == null) then null else (x.server_peak_rss_mb * 1024 / x.n * 10 | round) / 10 end;
    def kbsend(x): if (x.server_rss_at_send_end_mb == null) then null else (x.server_rss_at_send_end_mb * 1024 / x.n * 10 | round) / 10 end;
    "N=\($o.n)  (ratio = peer / ours; above 1 means ours is better, except for clients connected)",
    "  clients connected      ours \($o.clients_connected)  peer \($p.clients_connected)",
    "  join time s            ours \($o.join_time_s)  peer \($p.join_time_s)",
    "  join p50/p99 ms        ours \($o.join_ms.p50)/\($o.join_ms.p99)  peer \($p.join_ms.p50)/\($p.join_ms.p99)  p99 ratio \(r($o.join_ms.p99; $p.join_ms.p99))",
    "  relay p50 ms           ours \($o.lat_ms.p50)  peer \($p.lat_ms.p50)  ratio \(r($o.lat_ms.p50; $p.lat_ms.p50))",
    "  relay p99 ms           ours \($o.lat_ms.p99)  peer \($p.lat_ms.p99)  ratio \(r($o.lat_ms.p99; $p.lat_ms.p99))",
    "  relay p999 ms          ours \($o.lat_ms.p999)  peer \($p.lat_ms.p999)  ratio \(r($o.lat_ms.p999; $p.lat_ms.p999))",
    "  events lost            ours \($o.loss)  peer \($p.loss)",
    "  CPU s / 1000 relayed   ours \(per1k($o))  peer \(per1k($p))  ratio \(r(per1k($o); per1k($p)))",
    "  peak RSS KiB / client  ours \(kb($o))  peer \(kb($p))  ratio \(r(kb($o); kb($p)))",
    "  RSS at send end KiB/client ours \(kbsend($o))  (peer reports peak only)",
    "  server CPU % of core   ours \($o.server_cpu_pct_of_core)  peer \($p.server_cpu_pct_of_core)"'
done
