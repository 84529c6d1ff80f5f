// The browser version's tests: the built site (build-web/site, or --site DIR) in headless
// Chromium at a phone's viewport, played with real touches through the DevTools protocol.
//   node run.js [--site DIR] [--only TEXT] [--shots DIR]
// --shots also writes the game's own pictures of the menu, the garage and a level, both ways
// round, into DIR. Prints one line a case; exits 1 when any fails.
'use strict';
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');

const argv = process.argv.slice(2);
const opt = (name, def) => { const i = argv.indexOf(name); return i >= 0 ? argv[i + 1] : def; };
const site = path.resolve(opt('--site', path.join(__dirname, '../../build-web/site')));
const only = opt('--only', '');
const shots = opt('--shots', '');

function check(ok, what) { if (!ok) throw new Error(what); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A fresh player's browser with one page, given to `body`; closed after.
async function withPhone(server, hold, body, profile = h.freshProfile('case')) {
  const browser = await h.launch(profile);
  try {
    const page = await h.phonePage(browser, hold);
    return await body(page, browser);
  } finally {
    await browser.close().catch(() => {});
  }
}

// From the first scene to level 1 of mode 1 by taps: PLAY, the garage's PLAY, mode 1, level 1.
async function tapToLevel(page) {
  await h.untilScene(page, 'MainMenu');
  await sleep(600);  // the menu's buttons slide in
  await h.tapButton(page, 'Canvas/Main/Play');
  await h.untilScene(page, 'Garage');
  await sleep(600);
  await h.tapButton(page, 'Canvas/Action/Play');
  await h.untilScene(page, 'LevelSelection');
  await sleep(600);
  await h.tapButton(page, 'Canvas/Modes/Mode1');
  await sleep(600);
  await h.tapButton(page, 'Canvas/Levels1/Grid/Level1');
  await h.untilScene(page, 'FinalScene');
  await h.waitFor(page, () => { const v = Module.patrolProbe().vehicle; return v && !v.kinematic; }, null, 30000, 'the car to be driveable');
}

function saveShot(png, name) {
  if (!shots) return;
  fs.mkdirSync(shots, {recursive: true});
  fs.writeFileSync(path.join(shots, name), png);
}

async function expectPicture(page, what, name) {
  const png = await h.gameShot(page);
  const st = h.pictureStats(png);
  check(st.lit > 0.25 && st.colours > 40, `${what} looks empty: ${Math.round(st.lit * 100)} % lit, ${st.colours} colours`);
  saveShot(png, name);
  return st;
}

// Played by touch as a player would, but with no ad network filling (an ad would cover the screens).
const kFreePlay = {args: '--ads none'};

// The script's autopilot drive of level 1 of mode 1, a dump every half second until it is done.
const kAutopilot = 'frames 2\ncall LevelSelection.modeSelectionPanel 1\ncall LevelSelection.levelSelected 1\n' +
                   'until-scene FinalScene 600\nautopilot on\n' + 'seconds 0.5\ndump\n'.repeat(200);

const cases = [];
// Cases that differ only in how the phone is held.
for (const hold of ['landscape', 'portrait', 'landscape at 3x']) {
  cases.push({name: `the main menu draws (${hold})`, run: (server) => withPhone(server, hold, async (page) => {
    await page.goto(h.gameUrl(server.url, kFreePlay));
    await h.untilScene(page, 'MainMenu');
    await sleep(1500);
    const st = await expectPicture(page, 'the main menu', `web_menu_${hold}.png`);
    const want = hold === 'portrait' ? [780, 1688] : [1688, 780];
    check(st.width === want[0] && st.height === want[1], `the drawing buffer is ${st.width}x${st.height}, not ${want.join('x')} (the page at a pixel ratio of 2)`);
    if (shots && hold.indexOf('3x') < 0) {
      await h.tapButton(page, 'Canvas/Main/Play');
      await h.untilScene(page, 'Garage');
      await sleep(1500);
      await expectPicture(page, 'the garage', `web_garage_${hold}.png`);
      await h.tapButton(page, 'Canvas/Action/Play');
      await h.untilScene(page, 'LevelSelection');
      await sleep(800);
      await h.tapButton(page, 'Canvas/Modes/Mode1');
      await sleep(800);
      await h.tapButton(page, 'Canvas/Levels1/Grid/Level1');
      await h.untilScene(page, 'FinalScene');
      await sleep(3000);
      await expectPicture(page, 'the level', `web_level_${hold}.png`);
    }
  })});
}

cases.push({name: 'PLAY, garage, mode and level by taps; GAS and a steer arrow held together drive the car', run: (server) =>
  withPhone(server, 'landscape', async (page) => {
    await page.goto(h.gameUrl(server.url, kFreePlay));
    await tapToLevel(page);
    const start = await h.probe(page);
    const gas = await h.buttonPoint(page, start, 'Canvas/DrivingControls/DrivingControls/Accelerate');
    const right = await h.buttonPoint(page, start, 'Canvas/DrivingControls/DrivingControls/SteerRight');
    await h.touch(page, 'touchStart', [{...gas, id: 1}]);
    await h.touch(page, 'touchStart', [{...gas, id: 1}, {...right, id: 2}]);
    await sleep(2500);
    const held = await h.probe(page);
    await h.touch(page, 'touchEnd', []);
    const [a, b] = [start.vehicle.position, held.vehicle.position];
    const moved = Math.hypot(b[0] - a[0], b[2] - a[2]);
    check(moved > 3, `the car moved ${moved.toFixed(2)} m`);
    check(held.vehicle.steering > 0.3, `the car steers ${held.vehicle.steering} (right is positive)`);
    check(held.render.input.Vertical > 0.5, `Vertical ${held.render.input.Vertical} with GAS held`);
  })});

cases.push({name: 'the autopilot finishes a level, and the completion survives the tab killed right after it', run: async (server) => {
  const profile = h.freshProfile('kill');
  const browser = await h.launch(profile);
  const page = await h.phonePage(browser);
  await page.goto(h.gameUrl(server.url, {args: '--scene LevelSelection --seed 1', script: kAutopilot}));
  // Killed as soon as the completion is written and the page says no save is on its way.
  await h.waitFor(page, () => (window.patrol.log.some((l) => l.indexOf('TotalEarning +') >= 0) && !window.patrol.savePending()) ||
                             window.patrol.dumps.some((d) => d.statics['GamePlayManager.isLevelFailed']), null, 240000, 'the level to end');
  const failed = await page.evaluate(() => window.patrol.dumps.some((d) => d.statics['GamePlayManager.isLevelFailed']));
  browser.process().kill('SIGKILL');
  await sleep(300);
  check(!failed, 'the autopilot crashed');
  await withPhone(server, 'landscape', async (again) => {
    await again.goto(h.gameUrl(server.url, {args: '--scene MainMenu', script: 'frames 3\ndump\nquit\n'}));
    const [d] = await h.dumps(again, 1);
    check(d && d.store && d.store.LevelsCompletedMode1 === 1, `after the kill the store holds ${JSON.stringify(d && d.store)}`);
    check(d.store.TotalEarning > 0, 'the reward was lost');
  }, profile);
}});

cases.push({name: 'a second tab on the same profile is refused', run: (server) => withPhone(server, 'landscape', async (page, browser) => {
  await page.goto(h.gameUrl(server.url, kFreePlay));
  await h.untilScene(page, 'MainMenu');
  const second = await h.phonePage(browser);
  await second.goto(h.gameUrl(server.url, kFreePlay));
  await h.waitFor(second, () => window.patrol && window.patrol.state !== 'loading', null, 30000, 'the second tab to start');
  const st = await second.evaluate(() => ({state: window.patrol.state, text: document.body.innerText}));
  check(st.state === 'refused', `the second tab is ${st.state}`);
  check(/already|another/i.test(st.text), `the second tab says: ${st.text.slice(0, 200)}`);
  check((await h.probe(page)).scene === 'MainMenu', 'the first tab stopped');
})});

cases.push({name: 'the game starts offline after one visit', run: async (server) => {
  const profile = h.freshProfile('offline');
  await withPhone(server, 'landscape', async (page) => {
    await page.goto(h.gameUrl(server.url, kFreePlay));
    await h.untilScene(page, 'MainMenu');
    await h.waitFor(page, async () => {
      const names = await caches.keys();
      if (!names.length || !navigator.serviceWorker.controller) return false;
      const c = await caches.open(names[0]);
      return (await c.keys()).length >= 5;
    }, null, 60000, 'the offline copy');
  }, profile);
  server.online = false;
  try {
    await withPhone(server, 'landscape', async (page) => {
      await page.goto(h.gameUrl(server.url, kFreePlay));
      await h.untilScene(page, 'MainMenu');
      await sleep(800);
      await expectPicture(page, 'the offline main menu', 'web_offline_menu.png');
    }, profile);
  } finally {
    server.online = true;
  }
}});

cases.push({name: 'the back gesture goes back from the garage', run: (server) => withPhone(server, 'landscape', async (page) => {
  await page.goto(h.gameUrl(server.url, kFreePlay));
  await h.untilScene(page, 'MainMenu');
  await sleep(600);
  await h.tapButton(page, 'Canvas/Main/Play');
  await h.untilScene(page, 'Garage');
  await sleep(600);
  // The browser's own back, as the phone's gesture gives it.
  const hist = await page.cdp.send('Page.getNavigationHistory');
  check(hist.currentIndex > 0, 'the page left no history entry for back to take');
  await page.cdp.send('Page.navigateToHistoryEntry', {entryId: hist.entries[hist.currentIndex - 1].id});
  await h.untilScene(page, 'MainMenu', 20000);
  check(page.url().indexOf('index.html') >= 0, `back left the game for ${page.url()}`);
})});

cases.push({name: 'the exit question\'s YES leaves a closing screen', run: (server) => withPhone(server, 'landscape', async (page) => {
  await page.goto(h.gameUrl(server.url, kFreePlay));
  await h.untilScene(page, 'MainMenu');
  await sleep(800);
  await h.tapButton(page, 'Canvas/Main/Exit');
  await sleep(800);
  await h.tapButton(page, 'Canvas/Exit/Card/Yes');
  const end = await h.exited(page, 20000);
  check(end.status === 0, `the game ended with status ${end.status}`);
  const shown = await page.evaluate(() => { const n = document.getElementById('notice'); return n && getComputedStyle(n).display !== 'none' ? n.innerText : ''; });
  check(/close this tab/i.test(shown), `the page shows: ${shown || 'nothing'}`);
})});

cases.push({name: 'a level pauses when the page is put in the background', run: (server) => withPhone(server, 'landscape', async (page, browser) => {
  await page.goto(h.gameUrl(server.url, kFreePlay));
  await tapToLevel(page);
  const other = await browser.newPage();
  await other.bringToFront();  // another tab over the game's
  await sleep(1000);
  await page.bringToFront();
  await sleep(1000);
  const st = await h.probe(page);
  check(st.render.buttons.some((b) => b.path.indexOf('PausePanel') >= 0), `no pause panel after the page was hidden: ${st.render.buttons.map((b) => b.path).join(', ')}`);
})});

cases.push({name: 'the splash clip draws frames', run: (server) => withPhone(server, 'landscape', async (page) => {
  await page.goto(h.gameUrl(server.url, kFreePlay));
  await h.untilScene(page, 'MainMenu', 30000);
  // Pictures copied from the page's video element, each another moment of the clip.
  const n = await page.evaluate(() => Module.patrolVideoPictures || 0);
  const log = await page.evaluate(() => window.patrol.log.filter((l) => /VideoPlayer/.test(l)));
  check(log.length === 0, `the player says: ${log.join('; ')}`);
  check(n >= 5, `only ${n} pictures of the clip were drawn`);
})});

cases.push({name: 'tilt steers', run: (server) => withPhone(server, 'landscape', async (page) => {
  await page.cdp.send('DeviceOrientation.setDeviceOrientationOverride', {alpha: 0, beta: 10, gamma: 0});
  await page.goto(h.gameUrl(server.url, kFreePlay));
  await h.untilScene(page, 'MainMenu');
  await sleep(600);
  await h.tapButton(page, 'Canvas/Main/Settings');
  await sleep(800);
  await h.tapButton(page, 'Canvas/Settings/Card/TiltRow/On');
  await sleep(300);
  const on = await h.probe(page);
  check(on.tilt && on.tilt.present, `no orientation reading reached the game: ${JSON.stringify(on.tilt)}`);
  await h.tapButton(page, 'Canvas/Settings/Card/Close');
  await sleep(800);
  await tapToLevel(page);
  const level = await h.probe(page);
  check(level.tilt.calibrated && Math.abs(level.tilt.neutral - 10) < 1, `calibrated to ${level.tilt.neutral}, held at 10`);
  const gas = await h.buttonPoint(page, level, 'Canvas/DrivingControls/DrivingControls/Accelerate');
  await h.touch(page, 'touchStart', [gas]);
  await page.cdp.send('DeviceOrientation.setDeviceOrientationOverride', {alpha: 0, beta: 35, gamma: 0});
  await sleep(1500);
  const turned = await h.probe(page);
  await h.touch(page, 'touchEnd', []);
  check(turned.tilt.steer > 0.9, `tilt asks ${turned.tilt.steer} for a phone turned 25 degrees right`);
  check(turned.vehicle.steering > 0.3, `the car steers ${turned.vehicle.steering}`);
})});

(async () => {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`no site in ${site}: build it first (bash scripts/web/build.sh)`);
    process.exit(2);
  }
  const server = await h.serve(site);
  let failed = 0;
  for (const c of cases) {
    if (only && c.name.indexOf(only) < 0) continue;
    const t0 = Date.now();
    try {
      await c.run(server);
      console.log(`ok    ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`FAIL  ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s): ${e.message}`);
    }
  }
  await server.close();
  process.exit(failed ? 1 : 0);
})();
