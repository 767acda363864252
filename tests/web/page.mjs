// What the browser tests share: a static server over the page and its scripts, Debian's
// Chromium through puppeteer-core (never a downloaded browser), and readers for the page's
// state, its save in IndexedDB and its pixels.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = path.dirname(new URL(import.meta.url).pathname);
export const root = path.resolve(here, '../..');
export const webDir = process.env.CITYBUS_WEB_DIR || path.join(root, 'build/web');
export const chromium = process.env.CITYBUS_CHROMIUM || '/usr/bin/chromium';

// The page's files with the scenario scripts beside it, as QA serves them.
export function servedDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'citybus-web-'));
  for (const f of fs.readdirSync(webDir)) fs.symlinkSync(path.join(webDir, f), path.join(dir, f));
  for (const d of [path.join(root, 'tests/e2e'), path.join(here, 'scripts')])
    for (const f of fs.readdirSync(d))
      if (f.endsWith('.cbs')) fs.copyFileSync(path.join(d, f), path.join(dir, f));
  return dir;
}

export async function serve(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = /port (\d+)/.exec(text);
      if (m) resolve(Number(m[1]));
    });
    server.on('exit', () => reject(new Error('http.server ended')));
  });
  return { url: `http://127.0.0.1:${port}/`, close: () => server.kill() };
}

export async function launch() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--ignore-gpu-blocklist', '--autoplay-policy=no-user-gesture-required'],
  });
}

// A page in a browser context of its own (its own IndexedDB), 1280x720 CSS pixels with touch;
// `scale` is the device pixel ratio.
export async function newPage(browser, { width = 1280, height = 720, scale = 1 } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: true, isMobile: false });
  page.log = [];
  page.on('console', (m) => page.log.push(m.text()));
  page.on('pageerror', (e) => page.log.push('pageerror: ' + e.message));
  return page;
}

export async function waitTitle(page, timeoutMs) {
  await page.waitForFunction(() => document.title.startsWith('citybus: '), { timeout: timeoutMs, polling: 100 });
  return page.title();
}

export async function waitStarted(page, timeoutMs = 60000) {
  await page.waitForFunction(() => window.citybus && window.citybus.started, { timeout: timeoutMs, polling: 50 });
}

export function scene(page) {
  return page.evaluate(() => Module.ccall('citybus_scene', 'string', [], []));
}

export function gameTime(page) {
  return page.evaluate(() => Module._citybus_game_time());
}

export async function waitScene(page, name, timeoutMs) {
  await page.waitForFunction((n) => Module.ccall('citybus_scene', 'string', [], []) === n,
    { timeout: timeoutMs, polling: 100 }, name);
}

// The save's files as the page's IndexedDB holds them ({path: Uint8Array as array}).
export function savedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve({});
      const files = {};
      const req = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      req.onsuccess = () => {
        const c = req.result;
        if (!c) return resolve(files);
        if (c.value.contents) files[c.key] = Array.from(c.value.contents);
        c.continue();
      };
      req.onerror = () => reject(req.error);
    };
  }));
}

// Puts files into the page's IndexedDB as its file system stores them, before the game opens.
export function storeFiles(page, files) {
  return page.evaluate((entries) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save', 21);
    open.onupgradeneeded = () => {
      const db = open.result;
      const store = db.objectStoreNames.contains('FILE_DATA') ? open.transaction.objectStore('FILE_DATA')
        : db.createObjectStore('FILE_DATA');
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      store.put({ timestamp: new Date(), mode: 0o40777 }, '/save');
      for (const [p, bytes] of Object.entries(entries))
        store.put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) }, p);
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), files);
}

// The page as shown, decoded: {width, height, at(x, y) -> [r, g, b]} (CSS pixels, from the top).
export async function pixels(page) {
  const png = Buffer.from(await page.screenshot({ type: 'png' }));
  // CITYBUS_WEB_SHOTS=DIR keeps what the checks looked at.
  if (process.env.CITYBUS_WEB_SHOTS)
    fs.writeFileSync(path.join(process.env.CITYBUS_WEB_SHOTS, `shot-${Date.now()}.png`), png);
  return decodePng(png);
}

function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  return {
    width, height,
    at: (x, y) => {
      const i = (Math.round(y) * width + Math.round(x)) * channels;
      return [out[i], out[i + 1], out[i + 2]];
    },
  };
}
