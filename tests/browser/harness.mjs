// The pieces the browser and fault tests share: a server of the real binary in a fresh home,
// Debian's chromium through puppeteer-core, WebSocket clients, and waiting for conditions.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const binary = process.env.SUNDRELIN_BINARY;
const modules = process.env.SUNDRELIN_NODE_MODULES;
if (!binary || !modules) throw new Error('SUNDRELIN_BINARY and SUNDRELIN_NODE_MODULES are needed');
const require = createRequire(path.join(path.resolve(modules), 'index.js'));
export const puppeteer = require('puppeteer-core');
export const WebSocket = require('ws');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, check, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const got = await check();
    if (got) return got;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
}

export function freshDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `sundrelin-${name}-`));
}

// The server on a free port of the loopback, in home; its log lines are kept.
export async function startServer(home, extraArgs = []) {
  const child = spawn(binary, ['--serve', '127.0.0.1:0', ...extraArgs], {
    env: { HOME: home, PATH: process.env.PATH, LANG: 'C.UTF-8' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const server = { child, log: '', exited: null };
  child.stderr.on('data', (d) => { server.log += d; });
  child.on('exit', (code, signal) => { server.exited = { code, signal }; });
  const firstLine = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out);
    });
    child.on('exit', () => reject(new Error(`the server ended: ${server.log}`)));
  });
  server.url = /http:\/\/[^ ]+\//.exec(firstLine)[0];
  server.ws = `${server.url.replace('http:', 'ws:')}ws`;
  server.stop = async (signal = 'SIGTERM') => {
    if (!server.exited) child.kill(signal);
    await waitFor('the server to end', () => server.exited, 20000);
    // In a sanitizer build, a report of the server or of a game (their stderr is one) fails.
    if (/AddressSanitizer|runtime error:|LeakSanitizer/.test(server.log)) {
      throw new Error(`a sanitizer reported:\n${server.log}`);
    }
    return server.exited;
  };
  // The process id of a game's child, from the server's log.
  server.pidOf = (game) => {
    const m = new RegExp(`game ${game} started \\(pid (\\d+)\\)`).exec(server.log);
    return m ? Number(m[1]) : null;
  };
  return server;
}

export function playerDir(home, game) {
  return path.join(home, '.local/share/sundrelin/server/players', game, 'sundrelin');
}

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, name);
    try {
      fs.accessSync(p, fs.constants.X_OK);
      return p;
    } catch {
      // not in this folder
    }
  }
  throw new Error(`${name} is not on PATH`);
}

export async function launchBrowser() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${freshDir('chromium')}`];
  // Chromium's sandbox cannot start as root; any other user keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findOnPath('chromium'), headless: true, args });
}

export const screenOf = (page) => page.evaluate(() => window.sundrelin.text());
export const stateOf = (page) => page.evaluate(() => window.sundrelin.state);

export function statusOf(rows) {
  const m = /^ D:(-?\d+) T:(\d+) /.exec(rows[23]);
  return m ? { depth: Number(m[1]), turn: Number(m[2]) } : null;
}

// Where the player's '@' is on the map (rows 2 to 22), or null.
export function heroOf(rows) {
  for (let y = 2; y <= 22; y++) {
    const x = [...rows[y]].indexOf('@');
    if (x >= 0) return { x, y };
  }
  return null;
}

// A WebSocket client that keeps what the server sends: text messages parsed, frames counted.
export function wsClient(url, options = {}) {
  const ws = new WebSocket(url, options);
  const c = { ws, texts: [], frames: [], closed: null, seqGaps: 0 };
  ws.on('message', (data, isBinary) => {
    if (!isBinary) {
      c.texts.push(JSON.parse(data.toString()));
      return;
    }
    const seq = data.readUInt32LE(2);
    const full = (data[1] & 1) !== 0;
    const last = c.frames.at(-1);
    if (last && !full && seq !== last.seq + 1) c.seqGaps++;
    c.frames.push({ seq, full, size: data.length, at: performance.now() });
  });
  ws.on('close', (code, reason) => { c.closed = { code, reason: reason.toString() }; });
  ws.on('error', () => {});
  c.opened = new Promise((resolve) => ws.on('open', resolve));
  c.send = (msg) => ws.send(typeof msg === 'string' ? msg : JSON.stringify(msg));
  c.text = (type) => c.texts.find((t) => t.type === type);
  c.key = (key, mod = 0) => c.send({ type: 'key', key, mod });
  return c;
}
