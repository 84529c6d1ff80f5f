// The browser version's figures, in headless Chromium (WebGL 2 on SwiftShader) at 844x390 and a
// device pixel ratio of 2, as a phone would show it:
//   download    patrol.wasm + patrol.data + patrol.js, gzipped (as a server sends them)
//   first frame navigation to the first scene frame drawn, cold profile (a fresh browser each)
//   frames      wall-clock time between the page's animation frames while the autopilot drives
//               (level 1 of every mode and level 10 of mode 5), p50 and p95; the game's own
//               frame timing ends before the GPU's work does, so the page's clock is the one used
//   heap        the wasm memory at the end of each drive
// Usage: node bench/web_bench.js [--site DIR] [--seconds S] [--runs N]
// (from the checkout, after bash scripts/web/build.sh and npm ci in tests/web).
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const h = require('../tests/web/lib/harness');

const argv = process.argv.slice(2);
const opt = (name, def) => { const i = argv.indexOf(name); return i >= 0 ? argv[i + 1] : def; };
const site = path.resolve(opt('--site', path.join(__dirname, '../build-web/site')));
const seconds = Number(opt('--seconds', '10'));
const runs = Number(opt('--runs', '3'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p * s.length))]; };
const mb = (n) => (n / 1048576).toFixed(2);

function download() {
  let raw = 0, gz = 0;
  const rows = [];
  for (const f of ['patrol.wasm', 'patrol.data', 'patrol.js']) {
    const data = fs.readFileSync(path.join(site, f));
    const z = zlib.gzipSync(data, {level: 9}).length;
    raw += data.length;
    gz += z;
    rows.push(`${f} ${mb(data.length)} MB (${mb(z)} gzipped)`);
  }
  return {raw, gz, rows};
}

async function firstFrame(server) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const browser = await h.launch(h.freshProfile('first'));
    try {
      const page = await h.phonePage(browser);
      await page.goto(h.gameUrl(server.url, {args: '--ads none --verbose'}), {waitUntil: 'domcontentloaded'});
      await page.waitForFunction(() => window.patrol && window.patrol.log.some((l) => l.indexOf('first frame drawn') >= 0),
                                 {polling: 'raf', timeout: 60000});
      times.push(await page.evaluate(() => performance.now()));
    } finally {
      await browser.close();
    }
  }
  return times;
}

// The unlocks every level to be measured needs, written by a script into the profile.
async function unlockAll(server, profile) {
  const browser = await h.launch(profile);
  try {
    const page = await h.phonePage(browser);
    let script = '';
    for (let m = 1; m <= 5; m++) script += (m > 1 ? `set Unlockmode${m} 1\n` : '') + `set LevelsCompletedMode${m} 9\n`;
    await page.goto(h.gameUrl(server.url, {args: '--scene MainMenu', script: script + 'frames 30\nquit\n'}));
    await h.exited(page, 60000);
    await page.waitForFunction(() => !window.patrol.savePending(), {timeout: 30000});
  } finally {
    await browser.close();
  }
}

// One level played as a phone plays it (taps from the main menu, the autopilot at the wheel),
// its animation frames timed by the page.
async function level(server, profile, mode, lvl) {
  const browser = await h.launch(profile);
  try {
    const page = await h.phonePage(browser);
    await page.goto(h.gameUrl(server.url, {args: '--ads none --autopilot'}));
    await h.untilScene(page, 'MainMenu');
    await sleep(800);
    await h.tapButton(page, 'Canvas/Main/Play');
    await h.untilScene(page, 'Garage');
    await sleep(800);
    await h.tapButton(page, 'Canvas/Action/Play');
    await h.untilScene(page, 'LevelSelection');
    await sleep(800);
    await h.tapButton(page, `Canvas/Modes/Mode${mode}`);
    await sleep(800);
    await h.tapButton(page, `Canvas/Levels${mode}/Grid/Level${lvl}`);
    await h.untilScene(page, 'FinalScene');
    await sleep(2000);  // the level's start: the camera's sweep and the first loads
    const frames = await page.evaluate((ms) => new Promise((resolve) => {
      const out = [];
      let last = performance.now();
      const end = last + ms;
      function tick(t) {
        out.push(t - last);
        last = t;
        if (t < end) requestAnimationFrame(tick); else resolve(out);
      }
      requestAnimationFrame(tick);
    }), seconds * 1000);
    const state = await h.probe(page);
    const heap = await page.evaluate(() => Module.HEAP8.buffer.byteLength);
    return {frames, heap, triangles: state.render.triangles, draws: state.render.drawCalls, course: state.course};
  } finally {
    await browser.close();
  }
}

(async () => {
  const server = await h.serve(site);
  const d = download();
  console.log(`download: ${mb(d.gz)} MB gzipped (${mb(d.raw)} MB): ${d.rows.join(', ')}`);
  const ff = await firstFrame(server);
  console.log(`first scene frame from navigation, cold profile: ${ff.map((t) => Math.round(t) + ' ms').join(', ')} (median ${Math.round(pct(ff, 0.5))} ms)`);
  const profile = h.freshProfile('bench');
  await unlockAll(server, profile);
  for (const [m, l] of [[1, 1], [2, 1], [3, 1], [4, 1], [5, 1], [5, 10]]) {
    const r = await level(server, profile, m, l);
    const fs_ = r.frames.slice(1);
    console.log(`level ${m}/${l}: ${fs_.length} frames in ${seconds} s, p50 ${pct(fs_, 0.5).toFixed(1)} ms, p95 ${pct(fs_, 0.95).toFixed(1)} ms, ` +
                `over 33 ms ${fs_.filter((x) => x > 33.4).length}; ${r.triangles} triangles, ${r.draws} draws; wasm heap ${mb(r.heap)} MB`);
  }
  await server.close();
})().catch((e) => { console.error(e); process.exit(1); });
