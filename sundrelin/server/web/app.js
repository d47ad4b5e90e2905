// The browser's side of `sundrelin --serve`: draws the game's 80×24 screen on a canvas from the
// frames the server sends, and sends keys and the mouse back (when playing, not when watching).
'use strict';

const COLS = 80;
const ROWS = 24;
// A terminal's 16-colour palette (Tango's, readable on black); the game's style manager has
// already chosen the entries (its dark or light variant), so the page only shows them. The
// terminal's default background is darker than entry 0, as in most terminals, so that cells
// in sight (entry 0 in the dark variant) stand out from the rest.
const PALETTE = [
  '#2e3436', '#cc0000', '#4e9a06', '#c4a000', '#3465a4', '#75507b', '#06989a', '#d3d7cf',
  '#555753', '#ef2929', '#8ae234', '#fce94f', '#729fcf', '#ad7fa8', '#34e2e2', '#eeeeec',
];
const DEFAULT_FG = '#d3d7cf';
const DEFAULT_BG = '#000000';
const ATTR_REVERSE = 1;
const ATTR_BOLD = 2;
const ATTR_UNDERLINE = 4;
const ATTR_DIM = 8;
const FRAME_FULL = 1;
const NAMED_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape',
  'Backspace', 'Tab', 'PageUp', 'PageDown', 'Home', 'End', 'Insert', 'Delete']);

const canvas = document.getElementById('screen');
const ctx = canvas.getContext('2d');
const cells = [];  // {rune, fg, bg, attrs}, row by row
let cellW = 8;
let cellH = 16;

// What tests and curious players can read: the screen as text, the frames seen, gaps in them.
const state = {
  role: 'none', seq: -1, frames: 0, gaps: 0, ended: null, game: null, replay: false,
};
window.sundrelin = {
  state,
  text: () => {
    const rows = [];
    for (let y = 0; y < ROWS; y++) {
      let row = '';
      for (let x = 0; x < COLS; x++) row += String.fromCodePoint(cells[y * COLS + x].rune);
      rows.push(row);
    }
    return rows;
  },
  cellSize: () => ({ w: cellW, h: cellH }),
};

function clearCells() {
  for (let i = 0; i < COLS * ROWS; i++) cells[i] = { rune: 32, fg: 0, bg: 0, attrs: 0 };
}

function color(entry, fallback) {
  return entry === 0 ? fallback : PALETTE[entry - 1];
}

function drawCell(i) {
  const c = cells[i];
  const x = (i % COLS) * cellW;
  const y = Math.floor(i / COLS) * cellH;
  let fg = color(c.fg, DEFAULT_FG);
  let bg = color(c.bg, DEFAULT_BG);
  if (c.attrs & ATTR_REVERSE) [fg, bg] = [bg, fg];
  ctx.fillStyle = bg;
  ctx.fillRect(x, y, cellW, cellH);
  if (c.rune === 32) return;
  ctx.globalAlpha = c.attrs & ATTR_DIM ? 0.6 : 1;
  ctx.fillStyle = fg;
  ctx.font = `${c.attrs & ATTR_BOLD ? 'bold ' : ''}${Math.round(cellH * 0.8)}px ` +
    '"DejaVu Sans Mono", "Liberation Mono", monospace';
  // A glyph wider than a cell in the font at hand is narrowed to it: cells never distort.
  ctx.fillText(String.fromCodePoint(c.rune), x + cellW / 2, y + cellH / 2, cellW);
  if (c.attrs & ATTR_UNDERLINE) ctx.fillRect(x, y + cellH - 2, cellW, 1);
  ctx.globalAlpha = 1;
}

function drawAll() {
  for (let i = 0; i < COLS * ROWS; i++) drawCell(i);
}

// The largest cells of a terminal's shape (about 1:2) that let 80×24 fit the window.
function fit() {
  const main = canvas.parentElement;
  const ratio = 0.55;
  const h = Math.max(8, Math.floor(Math.min(main.clientHeight / ROWS,
    main.clientWidth / (COLS * ratio))));
  cellH = h;
  cellW = Math.max(4, Math.floor(h * ratio));
  const dpr = window.devicePixelRatio || 1;
  canvas.width = COLS * cellW * dpr;
  canvas.height = ROWS * cellH * dpr;
  canvas.style.width = `${COLS * cellW}px`;
  canvas.style.height = `${ROWS * cellH}px`;
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  drawAll();
}

// 'F', flags, u32 sequence number, u16 count, then 8 bytes a cell: x, y, fg, bg, attrs, rune
// (3 bytes); all little-endian.
function applyFrame(buf) {
  const v = new DataView(buf);
  if (v.byteLength < 8 || v.getUint8(0) !== 70) return;
  const flags = v.getUint8(1);
  const seq = v.getUint32(2, true);
  const n = v.getUint16(6, true);
  if (v.byteLength !== 8 + 8 * n) return;
  if (flags & FRAME_FULL) {
    clearCells();
  } else if (state.seq >= 0 && seq !== state.seq + 1) {
    state.gaps++;
  }
  state.seq = seq;
  state.frames++;
  const changed = [];
  for (let o = 8; o < v.byteLength; o += 8) {
    const x = v.getUint8(o);
    const y = v.getUint8(o + 1);
    if (x >= COLS || y >= ROWS) continue;
    const i = y * COLS + x;
    cells[i] = {
      rune: v.getUint8(o + 5) | (v.getUint8(o + 6) << 8) | (v.getUint8(o + 7) << 16),
      fg: v.getUint8(o + 2), bg: v.getUint8(o + 3), attrs: v.getUint8(o + 4),
    };
    changed.push(i);
  }
  if (flags & FRAME_FULL) drawAll(); else changed.forEach(drawCell);
}

let ws = null;

function send(msg) {
  if (ws && ws.readyState === WebSocket.OPEN && state.role === 'player') {
    ws.send(JSON.stringify(msg));
  }
}

function showNotice(text, button, action) {
  document.getElementById('notice-text').textContent = text;
  const b = document.getElementById('notice-button');
  b.textContent = button;
  b.onclick = action;
  document.getElementById('notice').hidden = false;
}

function hideNotice() {
  document.getElementById('notice').hidden = true;
}

function connect(hello) {
  if (ws) {
    ws.onclose = null;
    ws.close();
  }
  hideNotice();
  clearCells();
  drawAll();
  state.seq = -1;
  state.ended = null;
  state.role = 'none';
  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  ws = new WebSocket(`${scheme}${location.host}/ws`);
  ws.binaryType = 'arraybuffer';
  ws.onopen = () => ws.send(JSON.stringify(hello));
  ws.onmessage = (ev) => {
    if (typeof ev.data !== 'string') return applyFrame(ev.data);
    const msg = JSON.parse(ev.data);
    if (msg.type === 'token') {
      localStorage.setItem('sundrelin-token', msg.token);
    } else if (msg.type === 'playing' || msg.type === 'watching') {
      state.role = msg.type === 'playing' ? 'player' : 'watcher';
      state.game = msg.game;
      state.replay = !!msg.replay;
      document.getElementById('mode').textContent = msg.type === 'watching'
        ? `Watching game ${msg.game} (read-only)`
        : msg.replay ? replayTitle(hello) : 'Playing';
      canvas.focus();
    } else if (msg.type === 'ended') {
      state.ended = msg.reason;
    }
  };
  ws.onclose = () => {
    const role = state.role;
    state.role = 'none';
    const why = state.ended || 'The connection to the server was lost.';
    if (hello.run) {
      showNotice(why, 'Back to the lists', () => { location.hash = '#lobby'; });
    } else if (hello.type === 'replay') {
      showNotice(why, 'Play', () => { history.pushState(null, '', location.pathname); route(); });
    } else if (hello.type === 'watch') {
      showNotice(why, 'Watch other games', () => { location.hash = '#lobby'; });
    } else {
      showNotice(role === 'player' ? `${why} Play again to go on.` : why, 'Play', play);
    }
  };
}

function replayTitle(hello) {
  return `Replaying ${hello.run ? 'a finished game' : 'your last finished game'} (? for its keys)`;
}

function play() {
  const token = localStorage.getItem('sundrelin-token');
  connect(token ? { type: 'play', token } : { type: 'play' });
}

function modifiers(e) {
  return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
}

window.addEventListener('keydown', (e) => {
  if (state.role !== 'player') return;
  const isChar = [...e.key].length === 1;
  if (!NAMED_KEYS.has(e.key) && !isChar) return;
  // The browser's own shortcuts stay the browser's.
  if (isChar && (e.ctrlKey || e.metaKey)) return;
  e.preventDefault();
  send({ type: 'key', key: e.key, mod: modifiers(e) });
});

let lastCell = null;
function cellOf(e) {
  const r = canvas.getBoundingClientRect();
  const x = Math.floor((e.clientX - r.left) / cellW);
  const y = Math.floor((e.clientY - r.top) / cellH);
  return { x: Math.min(COLS - 1, Math.max(0, x)), y: Math.min(ROWS - 1, Math.max(0, y)) };
}
function mouse(e, buttons) {
  const p = cellOf(e);
  lastCell = p;
  send({ type: 'mouse', buttons, x: p.x, y: p.y });
}
canvas.addEventListener('mousedown', (e) => { e.preventDefault(); canvas.focus(); mouse(e, e.buttons & 7); });
canvas.addEventListener('mouseup', (e) => mouse(e, e.buttons & 7));
canvas.addEventListener('mousemove', (e) => {
  const p = cellOf(e);
  // The terminal reports a move per cell, not per pixel.
  if (lastCell && p.x === lastCell.x && p.y === lastCell.y) return;
  mouse(e, e.buttons & 7);
});
canvas.addEventListener('wheel', (e) => {
  e.preventDefault();
  if (e.deltaY !== 0) mouse(e, e.deltaY < 0 ? 8 : 16);
}, { passive: false });
canvas.addEventListener('contextmenu', (e) => e.preventDefault());

function cell(text) {
  const td = document.createElement('td');
  td.textContent = text;
  return td;
}

function idleText(s) {
  if (s < 60) return `${s} s`;
  if (s < 3600) return `${Math.floor(s / 60)} min`;
  return `${Math.floor(s / 3600)} h`;
}

// "2027-01-04 11:50" of "2027-01-04T11:50:00Z", as the terminal's tables show it.
function minuteOf(date) {
  return date.slice(0, 16).replace('T', ' ');
}

// The finished games of a list, each with a link to its replay where the server kept one.
function runRows(runs, ranked) {
  return runs.map((r, i) => {
    const tr = document.createElement('tr');
    const td = document.createElement('td');
    if (r.replay && /^[0-9a-f]{16}$/.test(r.replay)) {
      const link = document.createElement('a');
      link.href = `#run=${r.replay}`;
      link.textContent = 'Replay';
      td.append(link);
    }
    tr.append(cell(ranked ? `${i + 1}.` : (r.wizard ? 'W' : '')), cell(r.outcome), cell(r.depth),
      cell(r.turns), cell(minuteOf(r.date)), cell(r.seed), td);
    return tr;
  });
}

let lobbyTimer = null;
async function refreshLobby() {
  try {
    const res = await fetch('/games', { cache: 'no-store' });
    const { games, runs } = await res.json();
    const rows = document.getElementById('lobby-rows');
    rows.replaceChildren(...games.map((g) => {
      const tr = document.createElement('tr');
      const link = document.createElement('a');
      link.href = `#watch=${g.id}`;
      link.textContent = 'Watch';
      const td = document.createElement('td');
      td.append(link);
      tr.append(cell(g.replay ? `${g.id} (replay)` : g.id), cell(g.depth || '-'), cell(g.turn),
        cell(idleText(g.idle)),
        cell(g.watchers), td);
      return tr;
    }));
    document.getElementById('lobby-empty').hidden = games.length > 0;
    document.getElementById('best-rows').replaceChildren(...runRows(runs.best, true));
    document.getElementById('recent-rows').replaceChildren(...runRows(runs.recent, false));
    document.getElementById('runs-empty').hidden = runs.recent.length > 0;
  } catch (err) {
    document.getElementById('lobby-empty').textContent = 'The list of games cannot be read now.';
  }
}

function route() {
  const hash = location.hash;
  const lobby = document.getElementById('lobby');
  clearInterval(lobbyTimer);
  if (hash === '#lobby') {
    lobby.hidden = false;
    refreshLobby();
    lobbyTimer = setInterval(refreshLobby, 2000);
    return;
  }
  lobby.hidden = true;
  const watch = /^#watch=([0-9a-f]{16})$/.exec(hash);
  const run = /^#run=([0-9a-f]{16})$/.exec(hash);
  if (run) {
    connect({ type: 'replay', run: run[1] });
  } else if (hash === '#replay') {
    connect({ type: 'replay', token: localStorage.getItem('sundrelin-token') || '' });
  } else if (watch) {
    connect({ type: 'watch', game: watch[1] });
  } else if (state.role !== 'player' || state.replay) {
    play();
  }
}

document.getElementById('play-link').addEventListener('click', (e) => {
  e.preventDefault();
  history.pushState(null, '', location.pathname);
  route();
});
window.addEventListener('hashchange', route);
window.addEventListener('resize', fit);
clearCells();
fit();
route();
