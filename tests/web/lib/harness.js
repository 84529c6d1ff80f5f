// The browser tests' harness: a static server for the built site on 127.0.0.1, Debian's
// Chromium (headless, WebGL 2 on SwiftShader) driven through the DevTools protocol, a phone's
// viewport with touch, and the game's automation (window.patrol) and probes (Module.patrol*).
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.json': 'application/json', '.mp4': 'video/mp4',
};

// The phone: 844x390 CSS pixels at a device pixel ratio of 2, held either way.
const PHONES = {
  landscape: {width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true},
  portrait: {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: false},
  // A sharper screen, whose pixel ratio the page caps at 2.
  'landscape at 3x': {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true},
};

// Serves `site` until close(); `online = false` answers nothing (the network is gone).
function serve(site) {
  const state = {online: true, requests: 0};
  const server = http.createServer((req, res) => {
    state.requests++;
    if (!state.online) {
      req.socket.destroy();
      return;
    }
    let rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(site, path.normalize(rel).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(path.resolve(site))) {
      res.writeHead(403);
      res.end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache'});
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    state.url = `http://127.0.0.1:${server.address().port}/`;
    state.close = () => new Promise((r) => server.close(r));
    resolve(state);
  }));
}

function chromiumPath() {
  for (const p of [process.env.PATROL_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) if (p && fs.existsSync(p)) return p;
  throw new Error('no chromium (apt-get install chromium)');
}

// A browser on `profile` (a folder: the same one again is the same player's browser).
async function launch(profile) {
  const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
                '--no-default-browser-check', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: chromiumPath(), headless: 'new', args, userDataDir: profile, protocolTimeout: 120000});
}

// A fresh browser profile (a player who never visited); every one made is removed at exit.
const profiles = [];
function freshProfile(tag) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `patrol-web-${tag}-`));
  profiles.push(dir);
  return dir;
}
process.on('exit', () => {
  for (const dir of profiles) {
    try { fs.rmSync(dir, {recursive: true, force: true}); } catch (e) { /* still in use: left behind */ }
  }
});

// A page held as the phone is held, its log kept for a failure's message.
async function phonePage(browser, hold = 'landscape') {
  const page = await browser.newPage();
  await page.emulate({viewport: PHONES[hold], userAgent: await browser.userAgent()});
  page.patrolConsole = [];
  page.on('console', (m) => page.patrolConsole.push(m.text()));
  page.on('pageerror', (e) => page.patrolConsole.push('page error: ' + e.message + ' ' + (e.stack || '').split('\n').slice(1, 3).join(' ')));
  page.cdp = await page.target().createCDPSession();
  return page;
}

// The game's address: options and a script in the query, as the README describes.
function gameUrl(base, {args = '', script = null} = {}) {
  const q = new URLSearchParams();
  if (args) q.set('args', args);
  if (script !== null) q.set('script', script);
  const s = q.toString();
  return base + 'index.html' + (s ? '?' + s : '');
}

async function waitFor(page, fn, arg, timeout = 90000, what = 'condition') {
  try {
    await page.waitForFunction(fn, {timeout, polling: 100}, arg);
  } catch (e) {
    const log = await page.evaluate(() => (window.patrol ? window.patrol.log.filter((l) => l[0] !== '{').slice(-12) : [])).catch(() => []);
    throw new Error(`timed out waiting for ${what}; last log lines: ${JSON.stringify(log)}; console: ${JSON.stringify(page.patrolConsole.slice(-6))}`);
  }
}

// The script's dumps once there are `n`, or the game's exit.
async function dumps(page, n, timeout) {
  await waitFor(page, (k) => window.patrol && (window.patrol.dumps.length >= k || window.patrol.exitStatus !== null), n, timeout, `${n} dumps`);
  return page.evaluate(() => window.patrol.dumps);
}

async function exited(page, timeout) {
  await waitFor(page, () => window.patrol && window.patrol.exitStatus !== null, null, timeout, 'the game to end');
  return page.evaluate(() => ({status: window.patrol.exitStatus, log: window.patrol.log.filter((l) => l[0] !== '{')}));
}

// The live state (every dump member and the scene), for play without a script.
async function probe(page) {
  await waitFor(page, () => window.Module && window.Module.patrolProbe && window.patrol.state === 'running', null, 90000, 'the game');
  return page.evaluate(() => Module.patrolProbe());
}

async function untilScene(page, scene, timeout = 60000) {
  await waitFor(page, (s) => { try { return Module.patrolProbe().scene === s; } catch (e) { return false; } }, scene, timeout, `scene ${scene}`);
}

// The game's own picture of now as a PNG buffer.
async function gameShot(page) {
  const b64 = await page.evaluate(() => {
    const px = Module.patrolScreenshot();
    if (!px) return null;
    let s = '';
    for (let i = 0; i < px.length; i += 0x8000) s += String.fromCharCode.apply(null, px.subarray(i, i + 0x8000));
    return btoa(s);
  });
  if (!b64) throw new Error('the game took no screenshot');
  return Buffer.from(b64, 'base64');
}

// ---------------------------------------------------------------- touch
// Real touches through the DevTools protocol, in CSS pixels of the page.
async function touch(page, type, points) {
  await page.cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points.map((p, i) => ({x: p.x, y: p.y, id: p.id === undefined ? i : p.id, radiusX: 6, radiusY: 6, force: 1}))});
}
async function tap(page, p) {
  await touch(page, 'touchStart', [p]);
  await new Promise((r) => setTimeout(r, 120));  // a finger's tap, over several frames
  await touch(page, 'touchEnd', []);
}

// The middle of a button of the dump's render member, in CSS pixels (its rects are in the
// drawing buffer's pixels).
async function buttonPoint(page, state, pathName) {
  const b = state.render.buttons.find((x) => x.path === pathName);
  if (!b) throw new Error(`no button ${pathName} on screen; there are ${state.render.buttons.map((x) => x.path).join(', ')}`);
  const css = await page.evaluate(() => { const c = document.querySelector('canvas'); const r = c.getBoundingClientRect(); return {x: r.left, y: r.top, w: r.width, h: r.height}; });
  const sx = css.w / state.render.width, sy = css.h / state.render.height;
  return {x: css.x + (b.rect[0] + b.rect[2] / 2) * sx, y: css.y + (b.rect[1] + b.rect[3] / 2) * sy};
}

async function tapButton(page, pathName) {
  const p = await buttonPoint(page, await probe(page), pathName);
  await tap(page, p);
  return p;
}

// ---------------------------------------------------------------- pictures
// How much of a PNG is not (nearly) black, 0..1, and how many distinct colours it has (coarse).
function pictureStats(png) {
  const zlib = require('zlib');
  let off = 8, width = 0, height = 0, depth = 0, ctype = 0;
  const idat = [];
  while (off < png.length) {
    const len = png.readUInt32BE(off), type = png.toString('ascii', off + 4, off + 8);
    const data = png.subarray(off + 8, off + 8 + len);
    if (type === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); depth = data[8]; ctype = data[9]; }
    if (type === 'IDAT') idat.push(data);
    off += 12 + len;
  }
  if (depth !== 8 || (ctype !== 6 && ctype !== 2)) throw new Error(`unexpected PNG (depth ${depth}, colour type ${ctype})`);
  const bpp = ctype === 6 ? 4 : 3, raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * bpp;
  const cur = Buffer.alloc(stride), prev = Buffer.alloc(stride);
  let lit = 0;
  const colours = new Set();
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = row[i];
      if (f === 1) v += a; else if (f === 2) v += b; else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      const r = cur[x * bpp], g = cur[x * bpp + 1], bl = cur[x * bpp + 2];
      if (r + g + bl > 60) lit++;
      colours.add(((r >> 4) << 8) | ((g >> 4) << 4) | (bl >> 4));
    }
    cur.copy(prev);
  }
  return {width, height, lit: lit / (width * height), colours: colours.size};
}

module.exports = {serve, launch, freshProfile, phonePage, gameUrl, waitFor, dumps, exited, probe, untilScene, gameShot,
                  touch, tap, buttonPoint, tapButton, pictureStats, PHONES};
