// Figures of the page in headless Chromium: time from navigation to the first frame and to the
// start screen, frames per second of pick-and-drop level 1 at 1280x720 (SwiftShader), peak JS
// heap and wasm memory, and the download as served and gzip-compressed; with a directory,
// screenshots of the start screen, the menu and level 1 there.
//   node measure.mjs [SCREENSHOT_DIR]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as web from './page.mjs';

const shots = process.argv[2];
const dir = web.servedDir();
const server = await web.serve(dir);
const browser = await web.launch();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
try {
  // Navigation to the start screen, the consent answered by a tap once it shows. Screenshots
  // are of the 1280x720 layout at a pixel ratio of 0.75 (960 pixels wide).
  const page = await web.newPage(browser, { scale: shots ? 0.75 : 1 });
  const t0 = Date.now();
  await page.goto(server.url + 'index.html?fresh=1');
  await web.waitStarted(page);
  const firstFrame = Date.now() - t0;
  await web.waitScene(page, 'launch', 10000);
  await sleep(1500);
  await page.touchscreen.tap(790, 487);
  await web.waitScene(page, 'start', 60000);
  const start = Date.now() - t0;
  await sleep(1000);
  if (shots) await page.screenshot({ path: path.join(shots, 'web_start.png') });
  await page.touchscreen.tap(640, 475);
  await web.waitScene(page, 'mainmanu', 60000);
  await sleep(2500);
  if (shots) await page.screenshot({ path: path.join(shots, 'web_menu.png') });
  console.log(`first frame ${firstFrame} ms after navigation; start screen ${start} ms (the launch scene's consent and 7 s wait included)`);

  // Level 1, every frame drawn: game frames (1/60 s each) per second of wall time.
  const bench = await web.newPage(browser);
  await bench.goto(server.url + 'index.html?script=bench_level1.cbs&fresh=1&watch=1');
  await web.waitStarted(bench);
  await web.waitScene(bench, 'gameplay', 120000);
  await sleep(3000);
  let peakJs = 0, peakWasm = 0;
  const sample = async () => {
    const m = await bench.evaluate(() => ({ js: performance.memory.usedJSHeapSize, wasm: HEAP8.length }));
    peakJs = Math.max(peakJs, m.js);
    peakWasm = Math.max(peakWasm, m.wasm);
  };
  const g0 = await web.gameTime(bench), w0 = Date.now();
  for (let i = 0; i < 15; ++i) { await sleep(1000); await sample(); }
  const g1 = await web.gameTime(bench), w1 = Date.now();
  console.log(`level 1 at 1280x720: ${((g1 - g0) * 60 / ((w1 - w0) / 1000)).toFixed(1)} fps`);
  console.log(`peak JS heap ${(peakJs / 1048576).toFixed(1)} MB + wasm memory ${(peakWasm / 1048576).toFixed(1)} MB = ${((peakJs + peakWasm) / 1048576).toFixed(1)} MB`);

  if (shots) {
    const level = await web.newPage(browser, { scale: 0.75 });
    await level.goto(server.url + 'index.html?script=shot_level1.cbs&fresh=1');
    await web.waitTitle(level, 120000);
    await sleep(500);
    await level.screenshot({ path: path.join(shots, 'web_level1.png') });
  }

  // The download: what the page fetches, as served, and gzip-compressed.
  let served = 0, gz = 0;
  const parts = [];
  for (const f of ['index.html', 'page.js', 'citybus.js', 'citybus.wasm', 'citybus.data', 'manifest.webmanifest', 'icon-192.png']) {
    const bytes = fs.readFileSync(path.join(web.webDir, f));
    const z = zlib.gzipSync(bytes, { level: 9 }).length;
    served += bytes.length;
    gz += z;
    parts.push(`${f} ${(bytes.length / 1048576).toFixed(2)}/${(z / 1048576).toFixed(2)}`);
  }
  console.log(`download ${(served / 1048576).toFixed(2)} MB as served, ${(gz / 1048576).toFixed(2)} MB with gzip (MB served/gzip: ${parts.join(', ')})`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
