// The server under faults: a game killed with SIGKILL, clients that send garbage, flood or never
// read, a page of another site, too many games, and SIGTERM in the middle of games. No save is
// lost and the other games go on.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { freshDir, playerDir, sleep, startServer, waitFor, wsClient } from './harness.mjs';

// A player past the welcome screen, with its token and game id.
async function newPlayer(server, token) {
  const c = wsClient(server.ws);
  await c.opened;
  c.send(token ? { type: 'play', token } : { type: 'play' });
  try {
    await waitFor('the game to start', () => c.text('playing'));
  } catch (e) {
    e.message += `; the client got ${JSON.stringify(c.texts)}; the server said:\n${server.log}`;
    throw e;
  }
  await waitFor('the welcome screen', () => c.frames.length > 0);
  c.key(' ');
  c.token = token || c.text('token').token;
  c.game = c.text('playing').game;
  return c;
}

// Sends a key and waits for the frame it causes (a wait, '.', always ends a turn).
async function turn(c) {
  const before = c.frames.length;
  c.key('.');
  await waitFor('a frame after a key', () => c.frames.length > before);
}

async function rss(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) * 1024;
}

test('faults end only the connection or the game they hit', async () => {
  const home = freshDir('faults');
  const server = await startServer(home, ['--max-games', '3']);
  try {
    const a = await newPlayer(server);
    const b = await newPlayer(server);
    await turn(a);
    await turn(b);

    // Garbage: bytes that are no message, and messages of no meaning, end that connection only.
    for (const garbage of [Buffer.from([0, 1, 2, 255]), '{"type":', '[1,2]', '{"type":"key"}',
      JSON.stringify({ type: 'watch', game: '../../../etc' })]) {
      const g = wsClient(server.ws);
      await g.opened;
      g.send(garbage);
      await waitFor(`the server to close on ${garbage}`, () => g.closed);
    }
    // A replay names a finished game only by an id of the lobby's lists, never by a path.
    for (const run of ['../players/0123456789abcdef/sundrelin/morgue/x', '0123456789abcdef', 12,
      '', null]) {
      const r = wsClient(server.ws);
      await r.opened;
      r.send({ type: 'replay', run });
      await waitFor(`the server to refuse the run ${run}`, () => r.closed);
      assert.match(r.text('ended').reason, /not in the lists/);
      assert.equal(r.frames.length, 0);
    }
    const oversized = wsClient(server.ws);
    await oversized.opened;
    oversized.send({ type: 'play', token: 'x'.repeat(10000) });
    await waitFor('the server to close on a message too large', () => oversized.closed);
    assert.equal(oversized.texts.length, 0);

    // A page of another site may not open the WebSocket.
    const foreign = wsClient(server.ws, { origin: 'http://evil.example' });
    await waitFor('a foreign origin to be refused', () => foreign.closed);
    assert.equal(foreign.texts.length, 0);

    // A flood of keys is cut off; the game of that player saves as at a closed tab.
    const flooder = await newPlayer(server);
    for (let i = 0; i < 2000; i++) flooder.key('.');
    await waitFor('the flood to be cut off', () => flooder.closed);
    assert.match(flooder.text('ended').reason, /Too many messages/);
    await turn(a);

    // A game killed with SIGKILL is reported to its player; the others go on.
    const pidB = server.pidOf(b.game);
    process.kill(pidB, 'SIGKILL');
    await waitFor('the kill to be reported', () => b.text('ended'));
    assert.match(b.text('ended').reason, /stopped unexpectedly/);
    await waitFor('the log to say so', () => server.log.includes(`(pid ${pidB}) killed by signal 9`));
    await turn(a);
    const b2 = await newPlayer(server, b.token);
    assert.equal(b2.game, b.game);
    await turn(b2);

    // The games at once are limited; the next player is told the server is full.
    const third = await newPlayer(server);
    const full = wsClient(server.ws);
    await full.opened;
    full.send({ type: 'play' });
    await waitFor('a full server to say so', () => full.text('full'));
    await waitFor('and close', () => full.closed);
    third.ws.close();

    // A watcher that never reads: its frames are dropped, the server's memory stays bounded,
    // and once it reads again it gets the whole screen.
    const stuck = wsClient(server.ws);
    await stuck.opened;
    stuck.send({ type: 'watch', game: a.game });
    await waitFor('the watcher to get the screen', () => stuck.frames.length > 0);
    stuck.ws._socket.pause();
    const before = await rss(server.child.pid);
    // The help pages redraw the whole screen: about 15 kB a frame, 3.6 MB in all.
    for (let i = 0; i < 120; i++) {
      a.key('?');
      await sleep(18);
      a.key('Escape');
      await sleep(18);
    }
    await turn(a);
    const grown = (await rss(server.child.pid)) - before;
    assert.ok(grown < 64 << 20, `the server grew by ${grown} bytes`);
    const seen = stuck.frames.length;
    stuck.ws._socket.resume();
    await waitFor('the watcher to catch up', () => stuck.frames.length > seen);
    await turn(a);
    await waitFor('the watcher to follow', () => stuck.frames.at(-1).seq === a.frames.at(-1).seq);
    const caughtUp = stuck.frames.slice(seen);
    assert.ok(caughtUp.some((f) => f.full), 'the slow watcher was not given the whole screen');
    assert.ok(caughtUp.length < 120, `${caughtUp.length} frames were kept for the slow watcher`);

    // SIGTERM in the middle of games: every game saves, the server exits 0.
    for (let i = 0; i < 3; i++) await turn(a);
    const exit = await server.stop('SIGTERM');
    assert.deepEqual(exit, { code: 0, signal: null }, server.log);
    for (const c of [a, b2]) {
      assert.ok(fs.existsSync(path.join(playerDir(home, c.game), 'save')), `no save for ${c.game}`);
    }
    assert.doesNotMatch(server.log, /killed:/);
  } finally {
    await server.stop('SIGKILL');
  }
});

test('after a restart a returning player goes on from the turn it was stopped at', async () => {
  const home = freshDir('restart');
  let server = await startServer(home);
  const a = await newPlayer(server);
  for (let i = 0; i < 5; i++) await turn(a);
  const turnOf = (rows) => Number(/ T:(\d+) /.exec(rows)[1]);
  await server.stop('SIGTERM');

  server = await startServer(home);
  try {
    const back = await newPlayer(server, a.token);
    assert.equal(back.game, a.game);
    await turn(back);
    // The lobby reads the turn off the status line: 5 turns, then the one just played.
    const games = await waitFor('the lobby to list the game', async () => {
      const list = (await (await fetch(`${server.url}games`)).json()).games;
      return list.length === 1 && list[0].turn > 0 ? list : null;
    });
    assert.equal(games[0].id, a.game);
    assert.ok(turnOf(` T:${games[0].turn} `) >= 6, JSON.stringify(games));
  } finally {
    await server.stop('SIGTERM');
  }
});

test('a player replays the recording of their last finished game, and nobody else can', async () => {
  const home = freshDir('replay');
  const server = await startServer(home);
  try {
    const a = await newPlayer(server);
    for (let i = 0; i < 3; i++) await turn(a);
    const noReplay = wsClient(server.ws);
    await noReplay.opened;
    noReplay.send({ type: 'replay', token: a.token });
    await waitFor('a refusal', () => noReplay.text('ended'));
    assert.match(noReplay.text('ended').reason, /no finished game/);
    a.ws.close();
    await waitFor('the game to end', () => server.log.includes(`game ${a.game} ended`));

    // The recording of this run stands in for a finished one.
    const dir = playerDir(home, a.game);
    fs.copyFileSync(path.join(dir, 'replay.part'), path.join(dir, 'replay'));
    const stranger = wsClient(server.ws);
    await stranger.opened;
    stranger.send({ type: 'replay', token: '0'.repeat(32) });
    await waitFor('a stranger to be refused', () => stranger.text('ended'));

    const viewer = wsClient(server.ws);
    await viewer.opened;
    viewer.send({ type: 'replay', token: a.token });
    await waitFor('the replay to start', () => viewer.text('playing'));
    assert.equal(viewer.text('playing').replay, true);
    await waitFor('the replay to show frames', () => viewer.frames.length > 2);
    const lobby = (await (await fetch(`${server.url}games`)).json()).games;
    assert.deepEqual(lobby.map((g) => [g.id, g.replay]), [[a.game, true]]);

    // Playing again ends the replay and goes on with the saved game.
    const back = await newPlayer(server, a.token);
    assert.equal(back.text('playing').replay, false);
    await turn(back);
  } finally {
    await server.stop('SIGTERM');
  }
});

test('a game that does not end after its hang-up is killed and reported', async () => {
  const home = freshDir('frozen');
  const server = await startServer(home);
  try {
    const a = await newPlayer(server);
    const b = await newPlayer(server);
    await turn(a);
    const pid = server.pidOf(a.game);
    process.kill(pid, 'SIGSTOP');
    a.ws.close();
    await waitFor('the frozen game to be killed', () => server.log.includes(
      `game ${a.game} (pid ${pid}) killed: it did not end within`), 20000);
    await turn(b);
  } finally {
    const exit = await server.stop('SIGTERM');
    assert.deepEqual(exit, { code: 0, signal: null });
  }
});
