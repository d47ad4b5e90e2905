// The page of `sundrelin --serve` in headless chromium: the welcome screen, moving with the
// keyboard, a status-line button under the mouse, a watcher that sees what the player sees, and
// a closed tab that saves so that the next visit goes on at the same turn.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  freshDir, heroOf, launchBrowser, screenOf, startServer, stateOf, statusOf, waitFor,
} from './harness.mjs';

async function pressUntil(page, keys, changed) {
  for (const key of keys) {
    const before = await screenOf(page);
    await page.keyboard.press(key);
    try {
      return await waitFor(`${key} to act`, async () => changed(before, await screenOf(page)), 1500);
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

    // Space ended the welcome; an arrow key moves '@' one cell (whichever way is open).
    const moved = await pressUntil(page, ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'],
      (before, after) => {
        const a = heroOf(before);
        const b = heroOf(after);
        return a && b && Math.abs(a.x - b.x) + Math.abs(a.y - b.y) === 1 ? { a, b } : null;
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
