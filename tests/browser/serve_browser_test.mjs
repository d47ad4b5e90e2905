// The page of `sundrelin --serve` in headless chromium: the welcome screen, moving with the
// keyboard, a status-line button under the mouse, a watcher that sees what the player sees, and
// a closed tab that saves so that the next visit goes on at the same turn; a game that ended is
// listed in the lobby and replayed in another browser.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  freshDir, heroOf, launchBrowser, playerDir, screenOf, startServer, stateOf, statusOf, waitFor,
  wsClient,
} from './harness.mjs';

async function pressUntil(page, keys, changed) {
  for (const key of keys) {
    const before = await screenOf(page);
    await page.keyboard.press(key);
    try {
      // Long enough for a loaded machine; a key that does not act costs this much.
      return await waitFor(`${key} to act`, async () => changed(before, await screenOf(page)), 3000);
    } catch {
      // blocked that way: try the next key
    }
  }
  return null;
}

async function clickCell(page, x, y) {
  const box = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top };
  });
  const cell = await page.evaluate(() => window.sundrelin.cellSize());
  await page.mouse.click(box.left + (x + 0.5) * cell.w, box.top + (y + 0.5) * cell.h);
}

async function startPlaying(page, url) {
  await page.goto(url);
  await waitFor('the welcome screen', async () => (await screenOf(page)).join('\n').includes('SUNDRELIN'));
  await page.keyboard.press('Space');
  return waitFor('the status line', async () => statusOf(await screenOf(page)));
}

test('a player plays, is watched, closes the tab and comes back to the same turn', async () => {
  const home = freshDir('browser');
  const server = await startServer(home);
  const browser = await launchBrowser();
  try {
    const playerContext = await browser.createBrowserContext();
    let page = await playerContext.newPage();
    await page.setViewport({ width: 1000, height: 600 });
    await startPlaying(page, server.url);

    // Space ended the welcome; an arrow key moves '@' (whichever way is open: a step, or a jump
    // off a wall or over a monster, which lands two cells away).
    const moved = await pressUntil(page, ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'],
      (before, after) => {
        const a = heroOf(before);
        const b = heroOf(after);
        return a && b && (a.x !== b.x || a.y !== b.y) ? { a, b } : null;
      });
    assert.ok(moved, "no arrow key moved '@'");
    const afterMove = statusOf(await screenOf(page));

    // The status line's [M] button opens the menu; Escape closes it.
    const rows = await screenOf(page);
    const menuButton = [...rows[23]].join('').indexOf('[M]');
    assert.ok(menuButton > 0, rows[23]);
    await clickCell(page, menuButton + 1, 23);
    await waitFor('the menu', async () => (await screenOf(page))[0].includes('Menu'));
    await page.keyboard.press('Escape');
    await waitFor('the menu to close', async () => !(await screenOf(page))[0].includes('Menu'));

    // A watcher in another browser profile sees the player's screen, and then each frame.
    const { game } = await stateOf(page);
    const watcherContext = await browser.createBrowserContext();
    const watcher = await watcherContext.newPage();
    await watcher.setViewport({ width: 800, height: 500 });
    await watcher.goto(`${server.url}#watch=${game}`);
    const same = async () => {
      const [a, b] = [await screenOf(page), await screenOf(watcher)];
      return a.join('\n') === b.join('\n') && (await stateOf(watcher)).role === 'watcher';
    };
    await waitFor('the watcher to see the screen', same);
    await pressUntil(page, ['ArrowRight', 'ArrowLeft', 'ArrowDown', 'ArrowUp'],
      (before, after) => before.join('\n') !== after.join('\n'));
    await waitFor('the watcher to see the next frame', async () => {
      const [p, w] = [await stateOf(page), await stateOf(watcher)];
      return p.seq === w.seq && await same();
    });
    assert.equal((await stateOf(watcher)).gaps, 0);
    // Keys on the watcher's page change nothing.
    const seqBefore = (await stateOf(page)).seq;
    await watcher.keyboard.press('ArrowDown');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal((await stateOf(page)).seq, seqBefore);

    const atClose = statusOf(await screenOf(page));
    assert.ok(atClose.turn >= afterMove.turn);
    const heroAtClose = heroOf(await screenOf(page));
    await page.close();
    await waitFor('the watcher to be told the game ended', async () => (await stateOf(watcher)).ended);
    await waitFor('the game to end', async () => (await (await fetch(`${server.url}games`)).json()).games.length === 0);

    // The same browser comes back: its token resumes the saved game.
    page = await playerContext.newPage();
    await page.setViewport({ width: 1000, height: 600 });
    const resumed = await startPlaying(page, server.url);
    assert.equal(resumed.turn, atClose.turn);
    assert.equal(resumed.depth, atClose.depth);
    assert.deepEqual(heroOf(await screenOf(page)), heroAtClose);
    assert.equal((await stateOf(page)).game, game);
  } finally {
    await browser.close();
    const exit = await server.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, server.log);
  }
});

const lobbyRuns = async (server) => (await (await fetch(`${server.url}games`)).json()).runs;

// What the game leaves at a victory, made from the recording of a game in progress: the
// recording kept in the morgue and the line of the record of runs naming it.
function keepAsFinished(dir, name) {
  fs.mkdirSync(path.join(dir, 'morgue'), { recursive: true });
  fs.copyFileSync(path.join(dir, 'replay.part'), path.join(dir, 'morgue', `${name}.replay`));
  const line = {
    date: '2027-01-04T11:50:00Z', version: 'v0.4.1', seed: 18446744073709551557n.toString(),
    outcome: 'escaped with Rudurad', ending: 'rudurad', depth: 8, turns: 3, bananas: 1,
    magaras: 0, achievements: [], wizard: false, morgue: name,
  };
  // The seed is a JSON number too large for a number of JavaScript.
  const text = JSON.stringify(line).replace(`"seed":"${line.seed}"`, `"seed":${line.seed}`);
  fs.appendFileSync(path.join(dir, 'runs'), `${text}\n`);
}

test('finished games are listed in the lobby and anyone can replay one', async () => {
  const home = freshDir('runs');
  const server = await startServer(home, ['--max-replays', '1']);
  const browser = await launchBrowser();
  try {
    // Quitting without saving ends a game at once; it keeps no recording.
    const quitter = await (await browser.createBrowserContext()).newPage();
    await quitter.setViewport({ width: 1000, height: 600 });
    await startPlaying(quitter, server.url);
    await quitter.keyboard.press('Q');
    await quitter.keyboard.press('y');
    await waitFor('the game to end', async () => (await stateOf(quitter)).ended);
    const quit = await waitFor('the lobby to list it', async () => (await lobbyRuns(server)).recent[0]);
    assert.equal(quit.outcome, 'quit at depth 1');
    assert.equal(quit.depth, 1);
    assert.equal(quit.replay, null);

    // A game of another player, played a little, then kept as a finished game would be.
    const winner = await (await browser.createBrowserContext()).newPage();
    await winner.setViewport({ width: 1000, height: 600 });
    await startPlaying(winner, server.url);
    const { game } = await stateOf(winner);
    await winner.close();
    // Its recording is whole once the game has ended, not when it leaves the lobby's list.
    await waitFor('the game to be saved', () => server.log.includes(`game ${game} ended`));
    keepAsFinished(playerDir(home, game), '2027-01-04T11-50-00Z-seed-18446744073709551557');

    const runs = await waitFor('both games in the lists', async () => {
      const r = await lobbyRuns(server);
      return r.recent.length === 2 ? r : null;
    });
    // Victories first in the hall of fame; the newest first in the other list.
    assert.deepEqual(runs.best.map((r) => r.outcome), ['escaped with Rudurad', 'quit at depth 1']);
    assert.deepEqual(runs.recent.map((r) => r.outcome), ['quit at depth 1', 'escaped with Rudurad']);
    assert.equal(runs.best[0].seed, '18446744073709551557');
    assert.match(runs.best[0].replay, /^[0-9a-f]{16}$/);

    // A browser that has never played replays it from the lobby, read-only.
    const viewer = await (await browser.createBrowserContext()).newPage();
    await viewer.setViewport({ width: 1000, height: 600 });
    await viewer.goto(`${server.url}#lobby`);
    const link = await waitFor('the replay link', () => viewer.$('#best-rows a[href^="#run="]'));
    assert.match(await viewer.$eval('#best-rows tr', (tr) => tr.textContent),
      /1\.escaped with Rudurad83/);
    assert.equal(await viewer.$$eval('#recent-rows a', (links) => links.length), 1);
    await link.click();
    await waitFor('the replay to start', async () => {
      const s = await stateOf(viewer);
      return s.replay && s.frames > 0;
    });
    assert.equal(await viewer.$eval('#lobby', (l) => l.hidden), true);
    // The recording plays on to the game's first turn, where it was left.
    await waitFor('the recorded game on the screen', async () => {
      const status = statusOf(await screenOf(viewer));
      return status && status.depth === 1;
    });
    assert.match(server.log, new RegExp(`replay [0-9a-f]{16} of run ${runs.best[0].replay} started`));

    // Replays have a limit of their own: one more is refused, a game still starts.
    const second = wsClient(server.ws);
    await second.opened;
    second.send({ type: 'replay', run: runs.best[0].replay });
    await waitFor('the second replay to be refused', () => second.closed);
    assert.match(second.text('ended').reason, /as many replays as it can: 1/);
    const player = wsClient(server.ws);
    await player.opened;
    player.send({ type: 'play' });
    await waitFor('a game to start', () => player.text('playing'));
    assert.equal((await stateOf(viewer)).ended, null);
  } finally {
    await browser.close();
    const exit = await server.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, server.log);
  }
});
