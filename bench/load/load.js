'use strict';
// Load tool for ludo-server's realtime service, over the network on loopback.
//
//   node load.js N [P_ms=250] [D_s=20]
//
// Each of N clients logs in over HTTP (custom id, then a realtime token), opens the realtime
// WebSocket, says hello, and meets three others by join random on one match key (creating a
// room of 4 when none is open). Once every client is in a room, each sends a small event every
// P ms for D s; every receiver measures the one-way latency from the time stamp in the payload.
//
// Environment (all optional):
//   PORT=7780          server port on 127.0.0.1
//   PORTS=a,b,c        several nodes' ports instead: client k uses the k-th in turn
//   WORKERS=4          load processes (forked children) sharing the N clients
//   JOIN_RATE=200      client starts per second, all workers together
//   JOIN_CONC=16       clients joining at once, per worker
//   JOIN_TIMEOUT_S=15  one client's login + join gives up after this
//   JOIN_PHASE_S=180   the whole join phase gives up after this
//   DRAIN_MS=2000      wait after the last send for events still in flight
//   RUN_ID             prefix of the custom ids (default: time based, so accounts are new)
//
// Phases: join (paced) -> send (every client sends every P ms, a fixed count) -> drain ->
// report -> leave -> exit. Every loop is bounded in count and in time; a hard deadline kills
// the children by PID and exits non-zero.
//
// stdout carries machine-readable lines only: "SEND_START", "SEND_END", "RESULT {json}".
// Progress goes to stderr. Latency uses process.hrtime (CLOCK_MONOTONIC, shared by every
// process on the machine), so sender and receiver read the same clock.

const { fork } = require('child_process');
const http = require('http');

const HOST = '127.0.0.1';
const PORT = Number(process.env.PORT || 7780);
const PORTS = (process.env.PORTS || String(PORT)).split(',').map(Number);
const MATCH_KEY = 'LoadFourPlayer0';
const APP_ID = 'load';

function log(...a) { process.stderr.write(`[load ${process.pid}] ${a.join(' ')}\n`); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const nowNs = () => process.hrtime.bigint();

if (process.env.LOAD_WORKER === '1') {
  worker();
} else {
  parent().catch((e) => { log('fatal', (e && e.stack) || e); process.exit(2); });
}

// ---------------------------------------------------------------- parent
async function parent() {
  const N = Number(process.argv[2]);
  const P = Number(process.argv[3] || 250);
  const D = Number(process.argv[4] || 20);
  if (!Number.isInteger(N) || N < 1 || !(P > 0) || !(D > 0)) {
    log('usage: node load.js N [P_ms=250] [D_s=20]');
    process.exit(64);
  }
  const W = Math.max(1, Math.min(Number(process.env.WORKERS || 4), N));
  const JOIN_RATE = Number(process.env.JOIN_RATE || 200);
  const JOIN_CONC = Number(process.env.JOIN_CONC || 16);
  const JOIN_TIMEOUT_S = Number(process.env.JOIN_TIMEOUT_S || 15);
  const JOIN_PHASE_S = Number(process.env.JOIN_PHASE_S || 180);
  const DRAIN_MS = Number(process.env.DRAIN_MS || 2000);
  const RUN_ID = process.env.RUN_ID || `load${Date.now().toString(36)}`;
  const perClient = Math.floor((D * 1000) / P);

  const hardMs = JOIN_PHASE_S * 1000 + D * 1000 + DRAIN_MS + 60000;
  const children = [];
  const hard = setTimeout(() => {
    log(`hard deadline ${hardMs} ms hit; killing workers by PID`);
    for (const c of children) { try { process.kill(c.pid, 'SIGKILL'); } catch (_) {} }
    process.exit(3);
  }, hardMs);
  hard.unref();

  let first = 0;
  const inbox = [];
  for (let w = 0; w < W; w++) {
    const n = Math.floor(N / W) + (w < N % W ? 1 : 0);
    const child = fork(__filename, [], {
      env: { ...process.env, LOAD_WORKER: '1' },
      serialization: 'advanced',
      stdio: ['ignore', 'ignore', 'inherit', 'ipc'],
    });
    const q = { msgs: [], waiters: [] };
    child.on('message', (m) => { if (q.waiters.length) q.waiters.shift()(m); else q.msgs.push(m); });
    child.on('exit', (code, sig) => {
      child.exited = true;
      if (code !== 0) log(`worker ${child.pid} exited code=${code} sig=${sig}`);
      const m = { type: 'exit', code, sig };
      while (q.waiters.length) q.waiters.shift()(m);
      q.msgs.push(m);
    });
    child.send({
      type: 'config', first, n, P, perClient, runId: RUN_ID,
      joinRate: JOIN_RATE / W, joinConc: JOIN_CONC,
      joinTimeoutMs: JOIN_TIMEOUT_S * 1000, joinPhaseMs: JOIN_PHASE_S * 1000,
    });
    children.push(child);
    inbox.push(q);
    first += n;
  }
  const next = (w) => new Promise((res) => {
    const q = inbox[w];
    if (q.msgs.length) res(q.msgs.shift()); else q.waiters.push(res);
  });
  const expect = async (type) => {
    const out = [];
    for (let w = 0; w < W; w++) {
      const m = await next(w);
      if (m.type !== type) throw new Error(`worker ${w}: expected ${type}, got ${JSON.stringify(m).slice(0, 300)}`);
      out.push(m);
    }
    return out;
  };
  const bcast = (m) => { for (const c of children) if (!c.exited) c.send(m); };

  await expect('ready');
  log(`N=${N} P=${P}ms D=${D}s workers=${W} joinRate=${JOIN_RATE}/s joinConc=${JOIN_CONC}/worker`);

  const tJoin0 = nowNs();
  bcast({ type: 'join' });
  const joined = await expect('joined');
  const joinSecs = Number(nowNs() - tJoin0) / 1e9;
  const connected = joined.reduce((a, m) => a + m.ok, 0);
  const joinFailed = joined.reduce((a, m) => a + m.failed, 0);
  const joinErrors = [...new Set(joined.flatMap((m) => m.errors))].slice(0, 5);
  const joinLat = concatF64(joined.map((m) => m.joinLat));
  const loginLat = concatF64(joined.map((m) => m.loginLat));
  const roomLat = concatF64(joined.map((m) => m.roomLat));
  log(`joined ${connected}/${N} in ${joinSecs.toFixed(2)} s (failed ${joinFailed})`);

  process.stdout.write('SEND_START\n');
  const tSend0 = nowNs();
  bcast({ type: 'start' });
  await expect('sent');
  const sendSecs = Number(nowNs() - tSend0) / 1e9;
  process.stdout.write('SEND_END\n');
  log(`send phase ${sendSecs.toFixed(2)} s; draining ${DRAIN_MS} ms`);
  await sleep(DRAIN_MS);

  bcast({ type: 'report' });
  const reps = await expect('report');
  bcast({ type: 'exit' });

  const roomSize = new Map();
  for (const r of reps) for (const id of r.roomIds) if (id) roomSize.set(id, (roomSize.get(id) || 0) + 1);
  const fill = {};
  for (const s of roomSize.values()) fill[s] = (fill[s] || 0) + 1;
  let sent = 0, expected = 0, received = 0, outOfOrder = 0, dropped = 0, sendErrors = 0;
  let cpuUs = 0, maxWorkerCpuUs = 0, eldP99 = 0, eldMax = 0;
  for (const r of reps) {
    maxWorkerCpuUs = Math.max(maxWorkerCpuUs, r.cpuUs);
    eldP99 = Math.max(eldP99, r.eldP99);
    eldMax = Math.max(eldMax, r.eldMax);
    for (let i = 0; i < r.roomIds.length; i++) {
      if (!r.roomIds[i]) continue;
      sent += r.sent[i];
      expected += r.sent[i] * (roomSize.get(r.roomIds[i]) - 1);
    }
    received += r.received;
    outOfOrder += r.outOfOrder;
    dropped += r.dropped;
    sendErrors += r.sendErrors;
    cpuUs += r.cpuUs;
  }
  const lat = concatF64(reps.map((r) => r.lat));
  lat.sort(); joinLat.sort(); loginLat.sort(); roomLat.sort();
  const pct = (a, p) => (a.length ? round3(a[Math.min(a.length - 1, Math.max(0, Math.ceil(p * a.length) - 1))]) : null);

  const result = {
    n: N, p_ms: P, d_s: D, workers: W,
    clients_connected: connected, join_failed: joinFailed, join_errors: joinErrors,
    join_time_s: round3(joinSecs),
    join_ms: { p50: pct(joinLat, 0.5), p99: pct(joinLat, 0.99), max: pct(joinLat, 1) },
    login_ms: { p50: pct(loginLat, 0.5), p99: pct(loginLat, 0.99) },
    room_join_ms: { p50: pct(roomLat, 0.5), p99: pct(roomLat, 0.99) },
    rooms: roomSize.size, room_fill: fill,
    send_phase_s: round3(sendSecs),
    sent, received, expected,
    loss: expected - received,
    loss_pct: expected ? round3((100 * (expected - received)) / expected) : null,
    out_of_order: outOfOrder, dropped_clients: dropped, send_errors: sendErrors,
    lat_ms: { p50: pct(lat, 0.5), p90: pct(lat, 0.9), p99: pct(lat, 0.99), p999: pct(lat, 0.999), max: pct(lat, 1) },
    load_cpu_pct_of_core: round3((cpuUs / 1e6 / sendSecs) * 100),
    load_busiest_worker_cpu_pct: round3((maxWorkerCpuUs / 1e6 / sendSecs) * 100),
    load_eld_ms: { p99: round3(eldP99), max: round3(eldMax) },
  };
  process.stdout.write(`RESULT ${JSON.stringify(result)}\n`);

  const exitBy = Date.now() + 15000;
  while (children.some((c) => !c.exited) && Date.now() < exitBy) await sleep(50);
  for (const c of children) if (!c.exited) { log(`worker ${c.pid} still up; SIGKILL`); try { process.kill(c.pid, 'SIGKILL'); } catch (_) {} }
  clearTimeout(hard);
  process.exit(connected === N ? 0 : 1);
}

function concatF64(arrs) {
  const total = arrs.reduce((a, x) => a + x.length, 0);
  const out = new Float64Array(total);
  let o = 0;
  for (const x of arrs) { out.set(x, o); o += x.length; }
  return out;
}
function round3(x) { return Math.round(x * 1000) / 1000; }

// ---------------------------------------------------------------- worker
function worker() {
  const WebSocket = require('ws');
  const eld = require('perf_hooks').monitorEventLoopDelay({ resolution: 1 });
  let cfg;
  let agent;
  const clients = [];        // { ws, room } or null, index = local client
  const sentCount = [];
  let lat, latN = 0;
  let received = 0, outOfOrder = 0, dropped = 0, sendErrors = 0;
  let recording = false;
  let cpuUs = 0;
  const lastSeq = [];

  const record = (ms) => {
    if (latN === lat.length) { const b = new Float64Array(lat.length * 2 + 1024); b.set(lat); lat = b; }
    lat[latN++] = ms;
  };

  process.on('message', async (m) => {
    try {
      if (m.type === 'config') {
        cfg = m;
        agent = new http.Agent({ keepAlive: true, maxSockets: cfg.joinConc });
        lat = new Float64Array(cfg.n * cfg.perClient * 3 + 1024);
        process.send({ type: 'ready' });
      } else if (m.type === 'join') {
        const r = await joinAll();
        // Nothing is sent before the send phase, so counting may start now: a worker that
        // hears "start" a little after another still counts the first events it receives.
        recording = true;
        process.send({ type: 'joined', ...r });
      } else if (m.type === 'start') {
        await sendAll();
        process.send({ type: 'sent' });
      } else if (m.type === 'report') {
        recording = false;
        process.send({
          type: 'report',
          roomIds: clients.map((c) => (c ? c.room : null)),
          sent: sentCount, received, outOfOrder, dropped, sendErrors, cpuUs,
          eldP99: Math.max(0, eld.percentile(99) / 1e6 - 1), eldMax: Math.max(0, eld.max / 1e6 - 1),
          lat: lat.subarray(0, latN),
        });
      } else if (m.type === 'exit') {
        await leaveAll();
        process.exit(0);
      }
    } catch (e) {
      process.stderr.write(`[worker ${process.pid}] ${(e && e.stack) || e}\n`);
      process.exit(4);
    }
  });
  process.on('disconnect', () => process.exit(5));

  function post(port, path, body, ticket) {
    return new Promise((resolve, reject) => {
      const data = Buffer.from(JSON.stringify(body));
      const headers = { 'Content-Type': 'application/json', 'Content-Length': data.length };
      if (ticket) headers.Authorization = `Bearer ${ticket}`;
      const req = http.request({ host: HOST, port, path, method: 'POST', headers, agent }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          let json = null;
          try { json = JSON.parse(Buffer.concat(chunks).toString('utf8')); } catch (_) {}
          if (res.statusCode !== 200) reject(new Error(`${path} ${res.statusCode} ${json && json.error ? json.error.code + ' ' + json.error.message : ''}`));
          else resolve(json);
        });
      });
      req.on('error', reject);
      req.end(data);
    });
  }

  // Login, token, WebSocket hello, then join random or create: resolves with timings.
  async function joinOne(idx) {
    const t0 = nowNs();
    const id = cfg.first + idx;
    const port = PORTS[id % PORTS.length];
    const login = await post(port, '/v1/login/custom', { customId: `${cfg.runId}-${id}`, create: true });
    const tok = await post(port, '/v1/token/realtime', { applicationId: APP_ID }, login.ticket);
    const t1 = nowNs();
    const ws = new WebSocket(`ws://${HOST}:${port}/v1/realtime`, { perMessageDeflate: false });
    const client = { ws, room: null, actor: -1 };
    await new Promise((resolve, reject) => {
      let attempts = 0;
      const joinRandom = () => ws.send(JSON.stringify({ t: 'joinRandom', expect: { m: MATCH_KEY }, max: 4 }));
      ws.on('open', () => ws.send(JSON.stringify({
        t: 'hello', v: 1, userName: login.accountId, userId: login.accountId, token: tok.token, appId: APP_ID, gameVersion: '1',
      })));
      ws.on('error', reject);
      ws.on('close', (code, reason) => { if (!client.room) reject(new Error(`closed ${code} ${reason}`)); else if (recording) dropped++; });
      ws.on('message', (data) => {
        const s = data.toString();
        if (client.room) return onEvent(idx, s);
        const m = JSON.parse(s);
        if (m.t === 'connected') joinRandom();
        else if (m.t === 'joinRandomFailed') {
          ws.send(JSON.stringify({ t: 'create', options: { max: 4, props: { m: MATCH_KEY }, lobbyProps: ['m'] } }));
        } else if (m.t === 'createFailed' || m.t === 'joinFailed') {
          if (++attempts > 5) reject(new Error(`${m.t} ${m.error && m.error.code}`)); else joinRandom();
        } else if (m.t === 'joined') {
          client.room = m.room.name;
          client.actor = m.actor;
          resolve();
        } else if (m.t === 'error' || m.t === 'bye') reject(new Error(`${m.t} ${m.code || m.cause}`));
      });
    });
    const t2 = nowNs();
    return { client, login: Number(t1 - t0) / 1e6, room: Number(t2 - t1) / 1e6, total: Number(t2 - t0) / 1e6 };
  }

  function onEvent(idx, s) {
    const t1 = nowNs();
    if (!recording) return;
    // {"t":"ev","c":1,"s":A,"p":"<ns>;<seq>;<client>"}
    let m;
    try { m = JSON.parse(s); } catch (_) { return; }
    if (m.t !== 'ev' || typeof m.p !== 'string') return;
    const [t, seq, c] = m.p.split(';');
    received++;
    record(Number(t1 - BigInt(t)) / 1e6);
    const seen = lastSeq[idx];
    const prev = seen.get(c);
    const sq = Number(seq);
    if (prev !== undefined && sq <= prev) outOfOrder++;
    else seen.set(c, sq);
  }

  async function joinAll() {
    const { n, joinRate, joinConc, joinTimeoutMs, joinPhaseMs } = cfg;
    const gap = 1000 / joinRate;
    const t0 = Date.now();
    const deadline = t0 + joinPhaseMs;
    const joinLat = new Float64Array(n), loginLat = new Float64Array(n), roomLat = new Float64Array(n);
    let inFlight = 0, ok = 0, failed = 0, k = 0;
    const errors = new Set();
    const pending = [];
    for (let i = 0; i < n; i++) {
      clients.push(null);
      sentCount.push(0);
      lastSeq.push(new Map());
      const due = t0 + i * gap;
      while ((Date.now() < due || inFlight >= joinConc) && Date.now() < deadline) {
        await sleep(Math.max(1, Math.min(due - Date.now(), 5)));
      }
      if (Date.now() >= deadline) { failed += n - i; errors.add('join phase deadline'); break; }
      inFlight++;
      const idx = i;
      let timer;
      const p = Promise.race([
        joinOne(idx),
        new Promise((_, rej) => { timer = setTimeout(() => rej(new Error('join timeout')), joinTimeoutMs); }),
      ]).then((r) => {
        joinLat[k] = r.total; loginLat[k] = r.login; roomLat[k] = r.room; k++;
        clients[idx] = r.client;
        ok++;
      }, (e) => {
        failed++;
        errors.add(String((e && e.message) || e).slice(0, 120));
      }).finally(() => { clearTimeout(timer); inFlight--; });
      pending.push(p);
    }
    await Promise.all(pending);
    agent.destroy();
    return { ok, failed, errors: [...errors], joinLat: joinLat.subarray(0, k), loginLat: loginLat.subarray(0, k), roomLat: roomLat.subarray(0, k) };
  }

  function sendAll() {
    const { P, perClient, first } = cfg;
    recording = true;
    const cpu0 = process.cpuUsage();
    eld.enable();
    const start = Date.now();
    const hardStop = start + perClient * P + P + 5000;
    let active = 0;
    return new Promise((resolve) => {
      const done = () => {
        if (--active === 0) {
          const d = process.cpuUsage(cpu0);
          cpuUs = d.user + d.system;
          eld.disable();
          resolve();
        }
      };
      for (let i = 0; i < clients.length; i++) {
        const c = clients[i];
        if (!c) continue;
        active++;
        const id = first + i;
        const offset = Math.random() * P;
        let seq = 0;
        const tick = () => {
          if (seq >= perClient || Date.now() > hardStop) return done();
          seq++;
          try {
            c.ws.send(`{"t":"ev","c":1,"p":"${nowNs()};${seq};${id}"}`);
            sentCount[i]++;
          } catch (_) { sendErrors++; }
          const due = start + offset + seq * P;
          setTimeout(tick, Math.max(0, due - Date.now()));
        };
        setTimeout(tick, offset);
      }
      if (active === 0) { cpuUs = 0; resolve(); }
    });
  }

  async function leaveAll() {
    const all = clients.filter(Boolean).map((c) => new Promise((res) => {
      c.ws.once('close', res);
      try { c.ws.close(1000, 'done'); } catch (_) { res(); }
    }));
    await Promise.race([Promise.all(all), sleep(5000)]);
  }
}
