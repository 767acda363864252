// The game's page in headless Chromium (WebGL 2 through SwiftShader): loading, the start
// screen and the menu by touch, QA scripts named in the address, the save in IndexedDB
// (across reloads, from and to the desktop build, refused, broken), the background pause,
// and the page's messages when WebGL 2 is missing or lost.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as web from './page.mjs';

let server, browser, dir;
before(async () => {
  dir = web.servedDir();
  server = await web.serve(dir);
  browser = await web.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Drawing pixels of the 1280x720 page, from the top: the consent form's Accept and the
// start screen's PLAY.
const ACCEPT = { x: 790, y: 487 };
const PLAY = { x: 640, y: 475 };
const PLAY_FACE = { x: 510, y: 450 };

const near = (rgb, want, tolerance = 40) => rgb.every((v, i) => Math.abs(v - want[i]) <= tolerance);
const ORANGE = [248, 156, 28];
const BLUE = [32, 90, 154];

async function open(query, page) {
  page = page || await web.newPage(browser);
  await page.goto(server.url + 'index.html' + query);
  return page;
}

async function fileBytes(page) {
  const files = await web.savedFiles(page);
  return Object.fromEntries(Object.entries(files).map(([k, v]) => [k, Buffer.from(v)]));
}

describe('the page', () => {
  test('loads, asks for consent, and shows the start screen; a finger on PLAY opens the menu', async () => {
    const page = await web.newPage(browser);
    const t0 = Date.now();
    await open('?fresh=1', page);
    await web.waitStarted(page);
    const firstFrame = Date.now() - t0;
    await web.waitScene(page, 'launch', 10000);
    // The consent dialog waits for the player's answer.
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await web.scene(page), 'launch');
    await page.touchscreen.tap(ACCEPT.x, ACCEPT.y);
    await web.waitScene(page, 'start', 30000);
    const startScreen = Date.now() - t0;
    await new Promise((r) => setTimeout(r, 500));
    const shot = await web.pixels(page);
    assert.ok(near(shot.at(PLAY_FACE.x, PLAY_FACE.y), ORANGE), `PLAY is orange: ${shot.at(PLAY_FACE.x, PLAY_FACE.y)}`);
    assert.ok(near(shot.at(100, 100), BLUE), `the background is blue: ${shot.at(100, 100)}`);
    assert.ok(near(shot.at(1270, 710), BLUE), `the canvas fills the page: ${shot.at(1270, 710)}`);
    console.log(`# first frame ${firstFrame} ms, start screen ${startScreen} ms after navigation`);
    await page.touchscreen.tap(PLAY.x, PLAY.y);
    await web.waitScene(page, 'mainmanu', 30000);
    const memory = await page.evaluate(() => ({
      js: performance.memory ? performance.memory.usedJSHeapSize : 0,
      wasm: Module.HEAP8 ? Module.HEAP8.length : wasmMemory.buffer.byteLength,
    }));
    console.log(`# JS heap ${(memory.js / 1048576).toFixed(1)} MB, wasm memory ${(memory.wasm / 1048576).toFixed(1)} MB`);
    assert.ok(!page.log.some((l) => l.startsWith('pageerror')), page.log.join('\n'));
  });

  test('a hidden page pauses game time, and it goes on when shown', async () => {
    const page = await web.newPage(browser);
    await open('?fresh=1', page);
    await web.waitStarted(page);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await new Promise((r) => setTimeout(r, 500));
    await setHidden(true);
    await new Promise((r) => setTimeout(r, 200));
    const t1 = await web.gameTime(page);
    await new Promise((r) => setTimeout(r, 1500));
    const t2 = await web.gameTime(page);
    assert.ok(t2 - t1 < 0.05, `game time stands while hidden: ${t1} -> ${t2}`);
    await setHidden(false);
    await new Promise((r) => setTimeout(r, 1500));
    const t3 = await web.gameTime(page);
    assert.ok(t3 - t2 > 0.3, `game time goes on when shown: ${t2} -> ${t3}`);
  });
});

describe('QA scripts in the address', () => {
  test('launch, menu, pick-and-drop level 1, the toll paid, completion', { timeout: 600000 }, async () => {
    const t0 = Date.now();
    const page = await open('?script=road_toll_paid.cbs&fresh=1');
    const title = await web.waitTitle(page, 590000);
    assert.equal(title, 'citybus: pass', page.log.slice(-20).join('\n'));
    console.log(`# road_toll_paid.cbs passed in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  });

  const failures = [
    { script: 'fails.cbs', title: /^citybus: fail line 4: / },
    { script: 'missing.cbs', title: /^citybus: fail cannot read script missing\.cbs/ },
    { script: '..%2Fpage.mjs', title: /^citybus: fail bad script name/ },
    { script: 'https%3A%2F%2Fexample.org%2Fx.cbs', title: /^citybus: fail bad script name/ },
  ];
  for (const f of failures)
    test(`${decodeURIComponent(f.script)}: the title says it failed and why`, async () => {
      const page = await open(`?script=${f.script}&fresh=1`);
      const title = await web.waitTitle(page, 60000);
      assert.match(title, f.title);
    });
});

describe('drawing', () => {
  // Medium quality on a 960x540 canvas draws the 3D picture at 720x405, where the vast grass
  // plane under the city once won the depth test over the road 2 cm above it.
  test('level 1\'s road is asphalt grey either side of the bus, not grass', { timeout: 180000 }, async () => {
    const page = await web.newPage(browser, { scale: 0.75 });
    await page.goto(server.url + 'index.html?script=road_level1.cbs&fresh=1');
    assert.equal(await web.waitTitle(page, 170000), 'citybus: pass', page.log.slice(-10).join('\n'));
    await new Promise((r) => setTimeout(r, 500));
    const shot = await web.pixels(page);
    for (const [x, y] of [[380, 470], [580, 470]]) {
      const [r, g, b] = shot.at(x, y);
      assert.ok(Math.max(r, g, b) < 120 && Math.max(r, g, b) - Math.min(r, g, b) < 25,
        `dark grey road at ${x},${y}: ${[r, g, b]}`);
    }
  });
});

describe('links', () => {
  test('the store and privacy links open in a new tab; other schemes do not', async () => {
    const page = await web.newPage(browser);
    await page.evaluateOnNewDocument(() => {
      window.opened = [];
      window.open = (url, target, features) => { window.opened.push([url, target, features]); return null; };
    });
    await page.goto(server.url + 'index.html?script=links.cbs&fresh=1');
    assert.equal(await web.waitTitle(page, 120000), 'citybus: pass');
    const opened = await page.evaluate(() => window.opened);
    assert.deepEqual(opened.map((o) => o[0]), ['https://play.google.com/store/apps/details?id=com.citybus.game',
      'https://citybus.example.com/privacy']);
    assert.ok(opened.every((o) => o[1] === '_blank' && /noopener/.test(o[2])), JSON.stringify(opened));
    // The page's own check, under the engine's: only http and https.
    const refused = await page.evaluate(() => ['javascript:alert(1)', 'file:///etc/passwd', 'HTTPS://x.org/']
      .map((u) => Module.ccall('citybus_open_url', 'number', ['string'], [u])));
    assert.deepEqual(refused, [0, 0, 1]);
  });
});

describe('the save', () => {
  test('persists across a reload', async () => {
    const page = await open('?script=save_write.cbs&fresh=1');
    assert.equal(await web.waitTitle(page, 60000), 'citybus: pass');
    await page.goto(server.url + 'index.html?script=save_check.cbs');
    assert.equal(await web.waitTitle(page, 60000), 'citybus: pass', page.log.slice(-10).join('\n'));
  });

  const native = process.env.CITYBUS_BINARY;
  test('a desktop save opens in the page, and the page\'s on the desktop', { skip: !native && 'CITYBUS_BINARY not set' }, async () => {
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'citybus-save-'));
    try {
      execFileSync(native, ['--headless', '--script', path.join(dir, 'save_write.cbs'), '--data-dir', data, '--fresh']);
      const page = await web.newPage(browser);
      await page.goto(server.url + 'icon-192.png');
      const files = {};
      for (const f of fs.readdirSync(data)) files['/save/' + f] = Array.from(fs.readFileSync(path.join(data, f)));
      await web.storeFiles(page, files);
      await page.goto(server.url + 'index.html?script=save_check.cbs');
      assert.equal(await web.waitTitle(page, 60000), 'citybus: pass', page.log.slice(-10).join('\n'));

      // The other way: the page's save, copied out, opens in the desktop build.
      const back = fs.mkdtempSync(path.join(os.tmpdir(), 'citybus-back-'));
      await page.goto(server.url + 'index.html?script=save_write.cbs&fresh=1');
      assert.equal(await web.waitTitle(page, 60000), 'citybus: pass');
      for (const [p, bytes] of Object.entries(await fileBytes(page)))
        fs.writeFileSync(path.join(back, path.basename(p)), bytes);
      execFileSync(native, ['--headless', '--script', path.join(dir, 'save_check.cbs'), '--data-dir', back]);
      fs.rmSync(back, { recursive: true, force: true });
    } finally {
      fs.rmSync(data, { recursive: true, force: true });
    }
  });

  test('a broken save is moved aside and the game plays', async () => {
    const page = await web.newPage(browser);
    await page.goto(server.url + 'icon-192.png');
    await web.storeFiles(page, { '/save/save.db': Array.from(Buffer.from('this is not a database '.repeat(100))) });
    await page.goto(server.url + 'index.html?script=save_write.cbs');
    assert.equal(await web.waitTitle(page, 60000), 'citybus: pass');
    const names = Object.keys(await web.savedFiles(page));
    assert.ok(names.some((n) => /^\/save\/save\.db\.corrupt-/.test(n)), names.join(', '));
    assert.ok(names.includes('/save/save.db'), names.join(', '));
  });

  test('refused storage: the game plays and says that progress cannot be saved', async () => {
    const page = await web.newPage(browser);
    await page.evaluateOnNewDocument(() => {
      IDBFactory.prototype.open = function () { throw new DOMException('refused', 'SecurityError'); };
    });
    await page.goto(server.url + 'index.html?script=save_write.cbs&fresh=1');
    assert.equal(await web.waitTitle(page, 60000), 'citybus: pass');
    const notice = await page.$eval('#notice', (n) => n.style.display !== 'none' ? n.textContent : '');
    assert.match(notice, /Progress cannot be saved/);
  });
});

describe('bad conditions', () => {
  test('no WebGL 2: a message, not a blank canvas', async () => {
    const page = await web.newPage(browser);
    await page.evaluateOnNewDocument(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    });
    await page.goto(server.url + 'index.html');
    const text = await page.$eval('#message', (m) => getComputedStyle(m).display !== 'none' ? m.textContent : '');
    assert.match(text, /needs WebGL 2/);
  });

  test('a lost WebGL context: a message', async () => {
    const page = await open('?fresh=1');
    await web.waitStarted(page);
    await page.evaluate(() => document.getElementById('canvas').getContext('webgl2')
      .getExtension('WEBGL_lose_context').loseContext());
    await page.waitForFunction(() => getComputedStyle(document.getElementById('message')).display !== 'none',
      { timeout: 5000 });
    const text = await page.$eval('#message', (m) => m.textContent);
    assert.match(text, /graphics were lost/);
  });
});
