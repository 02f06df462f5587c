// The page in Debian's chromium, headless: scripted sessions show frames pixel-identical to the
// native simulator's pictures, and the sound runs once a key is pressed. The shell's screens:
// P pauses a run over the game's picture, a volume and a key changed on the settings screens
// survive a reload, F1 shows the controls, and a quit from the title offers "Play again".
// A session played with key events downloads as a replay the native simulator passes, the high
// score survives a reload, and a replay recorded on the desktop plays in the page to its scores.
// Installed and offline: the manifest and its icons, the service worker and its cache, a reload
// with the server gone; and the portal ZIP holds the site alone and plays unpacked.
// usage: node page_test.mjs SITE SCRIPTS REFS NATIVE_SIM REPLAY [ZIP UNZIPPED]   (REFS/NAME/ holds
// mipo-sim's frame-*.png and frames.txt, its frame count, for each session; page_test.sh makes
// them; UNZIPPED is ZIP unpacked)
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const [site, scripts, refs, nativeSim, committedReplay, zipFile, unzipped] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const serveScript = path.join(here, '../../programs/page/serve.mjs');
const kEvery = 30;
const sessions = [
  {name: 'moves', seed: 4},
  {name: 'game-over', seed: 1},
  {name: 'menu-walk', seed: 1},
].filter((s) => !process.env.ONLY || s.name === process.env.ONLY);

let failures = 0;
function check(ok, message) {
  console.log(`${ok ? 'ok' : 'FAIL'} ${message}`);
  if (!ok) failures++;
}

function startServer(root = site, mounts = [`/scripts=${scripts}`, `/refs=${refs}`]) {
  const server = spawn(process.execPath, [serveScript, root, ...mounts],
      {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => resolve({server, address: data.toString().trim()}));
    server.once('exit', (code) => reject(new Error(`the server stopped: ${code}`)));
  });
}

// Differing pixels between each captured frame and the simulator's picture of it.
async function compareSession(page, address, session) {
  const frames = Number(fs.readFileSync(path.join(refs, session.name, 'frames.txt'), 'utf8'));
  const url = `${address}?seed=${session.seed}&keys=/scripts/${session.name}.keys` +
      `&every=${kEvery}&speed=4&frames=${frames}`;
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => Module.mipo.done, null, {timeout: 120000, polling: 200});
  const result = await page.evaluate(async ({name, frames, every}) => {
    const out = {compared: 0, differing: 0, missing: [], first: []};
    for (let frame = 0; frame < frames; frame += every) {
      const shot = Module.mipo.captures[frame];
      const file = `/refs/${name}/frame-${String(frame).padStart(6, '0')}.png`;
      const response = await fetch(file);
      if (!shot || !response.ok) {
        out.missing.push(frame);
        continue;
      }
      const bitmap = await createImageBitmap(await response.blob(),
          {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
      const work = new OffscreenCanvas(400, 300).getContext('2d');
      work.drawImage(bitmap, 0, 0);
      const want = work.getImageData(0, 0, 400, 300).data;
      for (let i = 0; i < want.length; i += 4) {
        if (want[i] !== shot[i] || want[i + 1] !== shot[i + 1] || want[i + 2] !== shot[i + 2]) {
          if (out.first.length < 8) {
            const at = i / 4;
            out.first.push(`frame ${frame} (${at % 400}, ${Math.floor(at / 400)}): ` +
                `${want.slice(i, i + 3).join(',')} shown ${shot.slice(i, i + 3).join(',')}`);
          }
          out.differing++;
        }
      }
      out.compared++;
    }
    return out;
  }, {name: session.name, frames, every: kEvery});
  check(result.missing.length === 0 && result.compared > 2 && result.differing === 0,
      `${session.name}: ${result.compared} frames of ${frames} compared, ` +
      `${result.differing} pixels differ, missing ${JSON.stringify(result.missing)} ` +
      `(${Date.now() - started} ms)`);
  for (const line of result.first) console.log(`  ${line}`);
}

async function checkAudio(page, address) {
  await page.goto(address);
  await page.waitForFunction(() => typeof Module.mipo.audio === 'object' && Module.calledRun);
  const before = await page.evaluate(() => Module.mipo.audio.state);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => Module.mipo.audio.state === 'running', null, {timeout: 10000})
      .catch(() => {});
  const after = await page.evaluate(() => Module.mipo.audio.state);
  check(before !== 'running' && after === 'running',
      `sound: ${before} before the first key, ${after} after`);
}

// The server serves what it should and nothing else, and outlives a malformed request.
async function checkServer(address) {
  const cases = [
    ['index.html', 200], ['deta/mipo%20tabo.bmp', 200], ['scripts/moves.keys', 200],
    ['no-such-file', 404], ['..%2f..%2fetc%2fpasswd', 403], ['scripts/..%2f..%2f..%2fetc%2fpasswd', 403],
    ['%E0%A4%A', 400], ['deta%00.png', 403], ['', 200],
  ];
  const got = [];
  for (const [name, status] of cases) {
    // fetch would tidy up the dots; the raw path goes as written.
    const answer = await new Promise((resolve) => {
      http.get(address + name, (response) => {
        response.resume();
        resolve(response.statusCode);
      }).on('error', () => resolve('no answer'));
    });
    if (answer !== status) got.push(`${name}: ${answer}, not ${status}`);
  }
  check(got.length === 0, `the server: ${got.length ? got.join('; ') : 'every case answered as meant'}`);
}

// The title, then Z twice (Start, Easy): frames go on in a run.
async function startRun(tab) {
  await tab.waitForFunction(() => Module._mipo_frames() > 20, null, {timeout: 30000});
  await tab.keyboard.press('z');
  await tab.waitForTimeout(300);
  await tab.keyboard.press('z');
  await tab.waitForFunction(
      () => Module.mipo.effectsPlayed.filter((name) => name === 'kettei.mp3').length >= 2);
  const started = await tab.evaluate(() => Module._mipo_frames());
  await tab.waitForTimeout(500);
  return [started, await tab.evaluate(() => Module._mipo_frames())];
}

const siteFiles = (root) => fs.readdirSync(root, {recursive: true})
    .filter((name) => fs.statSync(path.join(root, name)).isFile()).sort();

// Installable: the manifest as served, with what a browser asks of it, and its icons at their
// sizes.
async function checkManifest(browser, address) {
  const context = await browser.newContext();
  const tab = await openGame(context, address);
  const got = await tab.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const response = await fetch(link.href);
    const manifest = await response.json();
    const icons = await Promise.all((manifest.icons || []).map(async (icon) => {
      const bitmap = await createImageBitmap(await (await fetch(new URL(icon.src, link.href))).blob());
      return {sizes: icon.sizes, type: icon.type, loaded: `${bitmap.width}x${bitmap.height}`};
    }));
    const touch = document.querySelector('link[rel=apple-touch-icon]');
    return {type: response.headers.get('content-type'), manifest, icons,
            touchIcon: touch ? (await fetch(touch.href)).status : 0,
            background: getComputedStyle(document.body).backgroundColor};
  });
  const m = got.manifest;
  const sizes = got.icons.map((icon) => icon.sizes).sort();
  check(got.type === 'application/manifest+json' && m.name === 'mipo' && m.short_name &&
        m.start_url === './' && m.scope === './' && m.display === 'standalone' &&
        m.orientation === 'landscape' && m.background_color === '#000000' &&
        m.theme_color === '#000000' && got.background === 'rgb(0, 0, 0)' &&
        JSON.stringify(sizes) === '["192x192","512x512"]' &&
        got.icons.every((icon) => icon.loaded === icon.sizes && icon.type === 'image/png') &&
        got.touchIcon === 200,
      `the manifest: ${JSON.stringify(got)}`);
  await context.close();
}

// After one visit the page plays with the network gone; a new build's worker takes the old
// one's place and its cache.
async function checkOffline(browser) {
  const served = fs.mkdtempSync(path.join(path.dirname(refs), 'offline-'));
  fs.cpSync(site, served, {recursive: true});
  const {server, address} = await startServer(served, []);
  const context = await browser.newContext();
  const tab = await openGame(context, address);
  const controlled = () => tab.waitForFunction(() => navigator.serviceWorker.controller, null,
      {timeout: 30000}).then(() => true, () => false);
  const first = await controlled();
  const cacheNames = () => tab.evaluate(() => caches.keys());
  const version = fs.readFileSync(path.join(served, 'sw.js'), 'utf8').match(/'(mipo-[0-9a-f]{16})'/)[1];
  const cachedFirst = await cacheNames();
  // The next build: another version.
  const worker = path.join(served, 'sw.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(version, 'mipo-0000000000000000'));
  // As the browser does on its own, at a later visit.
  await tab.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  let cachedNext;
  for (let tries = 0; tries < 60; tries++) {
    cachedNext = await cacheNames();
    if (JSON.stringify(cachedNext) === '["mipo-0000000000000000"]') break;
    await tab.waitForTimeout(500);
  }
  check(first && JSON.stringify(cachedFirst) === JSON.stringify([version]) &&
        JSON.stringify(cachedNext) === '["mipo-0000000000000000"]',
      `the worker controls the page after one visit (${first}), caches ${cachedFirst}, then ` +
      `after a new build ${cachedNext}`);

  server.kill();
  await new Promise((resolve) => server.exitCode !== null ? resolve() : server.once('exit', resolve));
  await context.setOffline(true);
  const reloaded = await tab.reload().then(() => true, () => false);
  const loaded = reloaded && await tab.waitForFunction(() => Module.calledRun, null, {timeout: 30000})
      .then(() => true, () => false);
  const [started, later] = loaded ? await startRun(tab) : [0, 0];
  check(loaded && later > started + 10,
      `offline, a reload plays: ${loaded ? 'loaded' : 'not loaded'}, a run from ${started} to ` +
      `${later} frames`);
  await context.close();
}

// The ZIP for game portals: the site and nothing else, index.html at its root, no address from
// the server's root, and the folder it unpacks to plays.
async function checkZip(browser) {
  const listing = spawnSync('python3', ['-c',
    'import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist():\n' +
    '    i.is_dir() or print(i.filename)', zipFile], {encoding: 'utf8'});
  const names = listing.stdout.split('\n').filter(Boolean).sort();
  // The precompressed copies stay with the server: a portal's own serves the files plain.
  const want = siteFiles(site).filter((name) => !/\.(gz|br)$/.test(name));
  const differing = want.filter((name) => !fs.existsSync(path.join(unzipped, name)) ||
      !fs.readFileSync(path.join(unzipped, name)).equals(fs.readFileSync(path.join(site, name))));
  check(listing.status === 0 && names.includes('index.html') &&
        JSON.stringify(names) === JSON.stringify(want) && differing.length === 0,
      `the ZIP holds the site: ${names.length} files of ${want.length}, differing ` +
      `${JSON.stringify(differing)}, extra ${JSON.stringify(names.filter((n) => !want.includes(n)))}`);

  const read = (name) => fs.readFileSync(path.join(unzipped, name), 'utf8');
  const manifest = JSON.parse(read('manifest.webmanifest'));
  const urls = [
    ...[...read('index.html').matchAll(/\b(?:src|href)\s*=\s*["']?([^"'\s>]+)/g)].map((m) => m[1]),
    ...[...read('page.js').matchAll(/\b(?:fetch|register)\(\s*['"`]([^'"`]*)/g)].map((m) => m[1]),
    ...JSON.parse(read('sw.js').match(/kFiles = (\[.*\]);/)[1]),
    manifest.start_url, manifest.scope, ...manifest.icons.map((icon) => icon.src),
  ];
  const absolute = urls.filter((url) => /^(\/|[a-z][a-z0-9+.-]*:)/i.test(url));
  check(urls.length > 20 && absolute.length === 0,
      `the site's ${urls.length} addresses are relative: absolute ${JSON.stringify(absolute)}`);

  const {server, address} = await startServer(unzipped, []);
  const context = await browser.newContext();
  try {
    const tab = await openGame(context, address);
    const [started, later] = await startRun(tab);
    check(later > started + 10, `the unpacked ZIP plays: a run from ${started} to ${later} frames`);
  } finally {
    await context.close();
    server.kill();
  }
}

// The native simulator's verdict on a replay: its status and what it printed.
function nativeReplay(file) {
  const run = spawnSync(nativeSim, ['--replay', file], {cwd: path.dirname(refs), encoding: 'utf8'});
  return {status: run.status, out: run.stdout, err: run.stderr};
}

const readSaved = (file) => page.evaluate((f) => {
  try {
    return Array.from(FS.readFile(f));
  } catch {
    return null;
  }
}, file);
let page;

async function playAndDownload(context, address) {
  page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => Module.calledRun);
  // Starts, then Easy; a jump and some turbo, then the run plays out to its end.
  for (const [key, wait] of [['z', 400], ['z', 400], ['Space', 300], ['ArrowUp', 600], ['x', 300]]) {
    await page.waitForTimeout(wait);
    await page.keyboard.press(key, {delay: key === 'ArrowUp' ? 100 : 0});
  }
  await page.waitForFunction(() => {
    try {
      return FS.readdir('/saves/replays').some((n) => n.endsWith('.replay'));
    } catch {
      return false;
    }
  }, null, {timeout: 120000, polling: 250});
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#last')]);
  const file = path.join(refs, 'played.replay');
  await download.saveAs(file);
  const verdict = nativeReplay(file);
  check(verdict.status === 0 && /score/.test(verdict.out),
      `a session played in the page passes the native check: status ${verdict.status}, ` +
      `${verdict.out.trim().replace(/\n/g, '; ')} ${verdict.err.trim()}`);
  // The high score is kept across a reload of the page.
  await page.waitForTimeout(500);  // the storage write runs beside the game
  const before = await readSaved('/saves/deta.dat');
  await page.reload();
  await page.waitForFunction(() => Module.calledRun);
  const after = await readSaved('/saves/deta.dat');
  check(before !== null && before.some((b) => b !== 0) && JSON.stringify(before) === JSON.stringify(after),
      `the high score survives a reload: ${JSON.stringify(before)} then ${JSON.stringify(after)}`);
  await page.close();
}

// Watches `file` in the page; its verdict line.
async function watch(context, address, file) {
  page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => Module.calledRun);
  await Promise.all([page.waitForNavigation(), page.setInputFiles('#open', file)]);
  await page.waitForFunction(() => Module.mipo.done, null, {timeout: 120000, polling: 250});
  const verdict = await page.evaluate(() => Module.mipo.verdict);
  await page.close();
  return verdict;
}

async function checkWatching(context, address) {
  const native = nativeReplay(committedReplay);
  const verdict = await watch(context, address, committedReplay);
  check(native.status === 0 && verdict === native.out + 'The replay matches this game.',
      `the committed replay plays in the page to the native scores: ${JSON.stringify(verdict)}`);
  const text = fs.readFileSync(committedReplay, 'latin1');
  const at = text.lastIndexOf('224');
  const forged = path.join(refs, 'forged.replay');
  fs.writeFileSync(forged, text.slice(0, at) + '225' + text.slice(at + 3), 'latin1');
  const forgedVerdict = await watch(context, address, forged);
  check(/does not match/.test(forgedVerdict), `a forged score is caught: ${forgedVerdict}`);
  const garbage = path.join(refs, 'garbage.replay');
  fs.writeFileSync(garbage, Buffer.from([0, 255, 1, 2, 3, 10, 10]));
  const garbageVerdict = await watch(context, address, garbage);
  check(/not a replay/.test(garbageVerdict), `a file of garbage is refused: ${garbageVerdict}`);

  // A high-score board's "watch" link: the replay comes from the page's own server, never from
  // another.
  fs.copyFileSync(committedReplay, path.join(refs, 'linked.replay'));
  const linked = async (url) => {
    page = await context.newPage();
    await page.goto(address + '?replay=' + encodeURIComponent(url));
    await page.waitForFunction(() => Module.calledRun);
    return page;
  };
  let tab = await linked('/refs/linked.replay');
  await tab.waitForFunction(() => Module.mipo.done, null, {timeout: 120000, polling: 250});
  const linkedVerdict = await tab.evaluate(() => Module.mipo.verdict);
  check(linkedVerdict === native.out + 'The replay matches this game.',
      `a watch link plays its replay: ${JSON.stringify(linkedVerdict)}`);
  await tab.close();
  tab = await linked('http://127.0.0.2:9/elsewhere.replay');
  const elsewhere = await tab.evaluate(
      () => [Module.mipo.watching === true, document.getElementById('status').textContent]);
  check(!elsewhere[0] && /could not be fetched/.test(elsewhere[1]),
      `a link to another site's replay is not fetched: ${JSON.stringify(elsewhere)}`);
  await tab.close();
}

async function openGame(context, address) {
  const tab = await context.newPage();
  await tab.goto(address);
  await tab.waitForFunction(() => Module.calledRun);
  return tab;
}

// Two tabs saving at once: the last writer keeps the higher score (and the lower tab takes it);
// entries forged into storage that the game never writes are never read.
async function checkTwoTabs(context, address) {
  const a = await openGame(context, address);
  const b = await openGame(context, address);
  const write = (tab, bytes) => tab.evaluate((v) => {
    FS.writeFile('/saves/deta.dat', new Uint8Array(v));
    return Module.mipo.save();
  }, bytes);
  await write(a, [100, 1, 0, 0]);
  await write(b, [50, 0, 0, 0]);
  const lower = await b.evaluate(() => Array.from(FS.readFile('/saves/deta.dat')));
  await a.evaluate(async () => {
    const db = await new Promise((resolve) => {
      const r = indexedDB.open('mipo', 1);
      r.onsuccess = () => resolve(r.result);
    });
    const transaction = db.transaction('files', 'readwrite');
    const store = transaction.objectStore('files');
    store.put('not bytes', 'best.replay');
    store.put(new Uint8Array([1]), '../escape');
    store.put(new Uint8Array([1]), 'replays/../../deta/glyphs.dat');
    store.put(new Uint8Array([1]), 'replays/mine.replay');
    await new Promise((resolve) => transaction.oncomplete = resolve);
    db.close();
  });
  const c = await openGame(context, address);
  const seen = await c.evaluate(() => {
    const exists = (f) => FS.analyzePath(f).exists;
    return {
      score: Array.from(FS.readFile('/saves/deta.dat')),
      forged: ['/saves/best.replay', '/escape', '/saves/replays/mine.replay'].filter(exists),
      glyphs: FS.readFile('/deta/glyphs.dat').length,
    };
  });
  check(JSON.stringify(lower) === '[100,1,0,0]' && JSON.stringify(seen.score) === '[100,1,0,0]' &&
        seen.forged.length === 0 && seen.glyphs > 1,
      `two tabs keep the higher score (${JSON.stringify(lower)}, then ${JSON.stringify(seen.score)}); ` +
      `forged entries read: ${JSON.stringify(seen.forged)}`);
  await Promise.all([a.close(), b.close(), c.close()]);
}

// A page that loses the focus holds the game still, as an inactive window does, and goes on
// when it has it back.
async function checkHoldStill(browser, address) {
  const context = await browser.newContext();
  const tab = await openGame(context, address);
  const frames = () => tab.evaluate(() => Module._mipo_frames());
  await tab.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  const held = await frames();
  await tab.waitForTimeout(600);
  const stillHeld = await frames();
  await tab.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  await tab.waitForTimeout(600);
  const going = await frames();
  check(held === stillHeld && going > stillHeld + 10,
      `the game holds still without the focus: ${held}, ${stillHeld}, then ${going} frames`);
  await context.close();
}

// The page's clock: its animation frames are handed in by hand, at chosen times, so the steps
// each one takes can be counted: one on time, two after one slow frame, and after a stall one,
// the count started afresh rather than raced.
async function checkPacing(browser, address) {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    // The browser's own frames until the test holds them (null), then only those handed in.
    const browserFrame = window.requestAnimationFrame.bind(window);
    window.heldFrames = null;
    window.requestAnimationFrame = (callback) =>
      window.heldFrames ? window.heldFrames.push(callback) : browserFrame(callback);
    window.animationFrame = (time) => {
      const due = window.heldFrames.splice(0);
      for (const callback of due) callback(time);
    };
  });
  const tab = await openGame(context, address);
  await tab.evaluate(() => { window.heldFrames = []; });
  // Polled by the clock: waiting on animation frames would wait on the ones held.
  await tab.waitForFunction(() => window.heldFrames.length > 0, null, {polling: 50});
  const f = 1000 / 60;
  const ticks = [  // [ms after the first, steps taken]
    [0, 1], [f - 3, 0], [f - 1, 1], [3 * f - 1, 2], [4 * f + 0.5, 1], [4 * f + 0.5, 0],
    [5 * f + 500, 1], [6 * f + 500, 1],
  ];
  const steps = await tab.evaluate((ticks) => ticks.map(([at]) => {
    const before = Module._mipo_frames();
    window.animationFrame(10000 + at);
    return Module._mipo_frames() - before;
  }), ticks);
  const expected = ticks.map(([, n]) => n);
  check(JSON.stringify(steps) === JSON.stringify(expected),
      `the page steps ${JSON.stringify(steps)} on animation frames that call for ` +
      `${JSON.stringify(expected)} (on time, a slow frame caught up, a stall started afresh)`);
  await context.close();
}

// The shell's screens in the page, from a first start (storage of its own).
async function checkScreens(browser, address) {
  const context = await browser.newContext({viewport: {width: 1280, height: 800}});
  let tab = await openGame(context, address);
  const frames = () => tab.evaluate(() => Module._mipo_frames());
  const press = async (key, wait = 150) => {
    await tab.keyboard.press(key);
    await tab.waitForTimeout(wait);
  };
  // The picture as shown: the screens' panel colour deep inside the panel, away from its lines,
  // and whether the page's own controls line (the touch buttons, in the chosen colour) is drawn.
  const shown = () => tab.evaluate(() => {
    const data = Module.canvas.getContext('2d').getImageData(0, 0, 400, 300).data;
    const at = (x, y) => Array.from(data.slice((y * 400 + x) * 4, (y * 400 + x) * 4 + 3)).join();
    let touchLine = 0;
    for (let y = 208; y < 228; y++) {
      for (let x = 168; x < 400; x++) touchLine += at(x, y) === '255,214,90' ? 1 : 0;
    }
    return {panel: at(370, 245) === '20,24,44', touchLine};
  });
  // Started, then Easy: a run, once both choices are heard.
  await tab.waitForFunction(() => Module._mipo_frames() > 20);
  await press('z', 300);
  await press('z');
  await tab.waitForFunction(
      () => Module.mipo.effectsPlayed.filter((name) => name === 'kettei.mp3').length >= 2);
  const started = await frames();
  await tab.waitForTimeout(300);
  const running = await frames();
  await press('p', 300);
  const paused = await frames();
  const pausedShown = await shown();
  await tab.waitForTimeout(500);
  const stillPaused = await frames();
  check(running > started && stillPaused === paused && pausedShown.panel,
      `P pauses a run: ${started}, ${running}, ${paused} then ${stillPaused} frames; the panel ` +
      `${pausedShown.panel ? 'shows' : 'does not show'}`);

  // Pause > Settings; the music three down; Keys and buttons (eight rows down on the page):
  // end_run's first key becomes Q; P closes every screen.
  for (const key of ['ArrowDown', 'z', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft']) await press(key);
  for (let i = 0; i < 8; i++) await press('ArrowDown');
  for (const key of ['z', 'z', 'q', 'p']) await press(key);
  await tab.waitForTimeout(500);
  const resumed = await frames();
  check(resumed > stillPaused, `P resumes the run: ${stillPaused} then ${resumed} frames`);
  const settings = () => tab.evaluate(() => {
    try {
      return new TextDecoder().decode(FS.readFile('/saves/settings.ini'));
    } catch {
      return '';
    }
  });
  await tab.reload();
  await tab.waitForFunction(() => Module.calledRun);
  const text = await settings();
  const music = await tab.evaluate(() => Module.mipo.kit && Module.mipo.kit.music);
  check(/\nmusic_volume = 7\n/.test(text) && /\nkey\.end_run = Q\n/.test(text) &&
        music < 100 / 128,
      `a volume and a key chosen survive a reload: ${JSON.stringify(text.match(/\nmusic.*|\nkey\.end_run.*/g))}, ` +
      `the music at ${music}`);

  // F1 on the title: the controls, with the touch buttons' line; X goes back to the title.
  // Counted once the panel shows: the key that opens it may come a frame after the reload's
  // first one.
  await press('F1', 300);
  const controls = await shown();
  const title = await frames();
  await tab.waitForTimeout(300);
  const stillTitle = await frames();
  await press('x', 300);
  check(controls.panel && controls.touchLine > 20 && stillTitle === title,
      `F1 shows the controls: panel ${controls.panel}, ${controls.touchLine} pixels of the ` +
      `touch line, ${title} then ${stillTitle} frames`);

  // X on the title quits on the desktop; the page offers "Play again", and plays on.
  await tab.waitForTimeout(300);
  await press('x', 400);
  const quit = await frames();
  const quitShown = await shown();
  await tab.waitForTimeout(300);
  const held = await frames();
  const alive = await tab.evaluate(() => !Module.mipo.done);
  await press('z', 500);
  const again = await frames();
  check(alive && quitShown.panel && held === quit && again > held,
      `X on the title offers Play again: ${alive ? 'alive' : 'ended'}, panel ` +
      `${quitShown.panel}, ${quit}, ${held} then ${again} frames`);
  await context.close();
}

// Storage the page cannot use: denied, a database of another version, one without the page's
// store, a transaction that throws. The status line says so, a run still starts, a save is
// harmless, and the database found is left as it was.
async function checkBrokenStorage(browser, address) {
  const cases = [
    ['denied', () => Object.defineProperty(window, 'indexedDB',
        {get() { throw new DOMException('denied', 'SecurityError'); }}), 'unavailable'],
    ['another version', () => {
      indexedDB.open('mipo', 7).onupgradeneeded = (e) => e.target.result.createObjectStore('theirs');
    }, 'other mipo data'],
    ['no store', () => {
      indexedDB.open('mipo', 1).onupgradeneeded = (e) => e.target.result.createObjectStore('theirs');
    }, 'other mipo data'],
    ['a throwing transaction', () => {
      IDBDatabase.prototype.transaction = () => { throw new DOMException('broken', 'InvalidStateError'); };
    }, 'unavailable'],
  ];
  for (const [name, init, says] of cases) {
    const context = await browser.newContext();
    await context.addInitScript(init);
    const tab = await openGame(context, address);
    for (const key of ['z', 'z']) {
      await tab.waitForTimeout(400);
      await tab.keyboard.press(key);
    }
    await tab.waitForTimeout(600);
    const seen = await tab.evaluate(async () => {
      const before = Module._mipo_frames();
      await Module.mipo.save();
      await new Promise((resolve) => setTimeout(resolve, 300));
      let databases = [];
      try {
        databases = await indexedDB.databases();
      } catch {}  // denied
      return {
        status: document.getElementById('status').textContent,
        effects: Module.mipo.effectsPlayed.join(' '),
        going: Module._mipo_frames() > before && !Module.mipo.done,
        databases: databases.map((d) => `${d.name}@${d.version}`).join(' '),
      };
    }).catch((error) => ({status: String(error)}));
    const kept = name === 'another version' ? /mipo@7/.test(seen.databases) : true;
    check(new RegExp(`can't be kept.*${says}`).test(seen.status) && /kettei/.test(seen.effects) &&
          seen.going && kept,
        `storage ${name}: the page says ${JSON.stringify(seen.status)}, plays (${seen.effects}), ` +
        `databases ${JSON.stringify(seen.databases)}`);
    await context.close();
  }
}

// Two tabs, the lower saving last: storage keeps the higher score's best.replay beside it and the
// lower tab takes both; each tab's newest session is kept. A higher score later brings its own.
async function checkTwoTabsBest(browser, address) {
  const context = await browser.newContext();
  const a = await openGame(context, address);
  const b = await openGame(context, address);
  const write = (tab, files) => tab.evaluate((files) => {
    for (const [name, bytes] of files) FS.writeFile('/saves/' + name, new Uint8Array(bytes));
    return Module.mipo.save();
  }, files);
  const read = (tab) => tab.evaluate(() => {
    const bytes = (name) => (FS.analyzePath('/saves/' + name).exists ?
        Array.from(FS.readFile('/saves/' + name)).join(',') : 'none');
    return [bytes('deta.dat'), bytes('best.replay'), FS.readdir('/saves/replays').filter((n) =>
        n.endsWith('.replay')).sort().join(' ')].join(' | ');
  });
  await write(a, [['deta.dat', [100, 1, 0, 0]], ['best.replay', [1, 1, 1]],
    ['replays/20270104-010000Z.replay', [1]]]);
  await write(b, [['deta.dat', [50, 0, 0, 0]], ['best.replay', [2, 2]],
    ['replays/20270104-010500Z.replay', [2]]]);
  const lower = await read(b);
  const stored = await read(await openGame(context, address));
  await write(b, [['deta.dat', [0, 2, 0, 0]], ['best.replay', [3]]]);
  const higher = await read(await openGame(context, address));
  const both = '20270104-010000Z.replay 20270104-010500Z.replay';
  check(lower === `100,1,0,0 | 1,1,1 | 20270104-010500Z.replay` &&
        stored === `100,1,0,0 | 1,1,1 | ${both}` && higher === `0,2,0,0 | 3 | ${both}`,
      `two tabs keep the best replay with the high score: the lower tab ${lower}; ` +
      `storage ${stored}, then ${higher}`);
  await context.close();
}

// The page in a portal's iframe, another site than the host page's, with third-party storage
// denied: it starts under "Click to play", a click takes the keys and the sound, a run plays to
// a session the native simulator passes, and the game's keys scroll neither page.
async function checkEmbedded(browser, address) {
  const game = address;  // 127.0.0.1, and the host page on localhost: two sites
  const host = http.createServer((request, response) => {
    response.writeHead(200, {'Content-Type': 'text/html'}).end('<!doctype html>' +
        '<body style="margin:0;height:5000px"><p>A portal</p>' +
        `<iframe id="game" src="${game}" width="900" height="600"></iframe></body>`);
  });
  await new Promise((resolve) => host.listen(0, '127.0.0.1', resolve));
  const context = await browser.newContext();
  await context.addInitScript(() => {
    if (window.top === window) return;
    for (const name of ['indexedDB', 'sessionStorage', 'localStorage']) {
      Object.defineProperty(window, name, {get() { throw new DOMException('denied', 'SecurityError'); }});
    }
  });
  const tab = await context.newPage();
  tab.on('pageerror', (error) => check(false, `page error in the host: ${error.message}`));
  try {
    await tab.goto(`http://localhost:${host.address().port}/`);
    const frame = await (await tab.$('#game')).contentFrame();
    await frame.waitForFunction(() => typeof Module === 'object' && Module.calledRun, null,
        {timeout: 30000});
    const covered = await frame.evaluate(() => !document.getElementById('cover').hidden);
    await frame.click('#cover');
    const started = await frame.evaluate(() => [document.getElementById('cover').hidden,
      document.hasFocus(), Module.mipo.audio.state].join(' '));
    for (const [key, wait] of [['z', 400], ['z', 400], ['Space', 300], ['ArrowDown', 300],
      ['ArrowUp', 600], ['x', 300]]) {
      await tab.waitForTimeout(wait);
      await tab.keyboard.press(key, {delay: key === 'ArrowUp' ? 100 : 0});
    }
    const scrolled = await tab.evaluate(() => window.scrollY) +
        await frame.evaluate(() => window.scrollY);
    await frame.waitForFunction(() => FS.readdir('/saves/replays').some((n) => n.endsWith('.replay')),
        null, {timeout: 120000, polling: 250});
    const session = await frame.evaluate(() => {
      const name = FS.readdir('/saves/replays').find((n) => n.endsWith('.replay'));
      return Array.from(FS.readFile('/saves/replays/' + name));
    });
    const file = path.join(refs, 'embedded.replay');
    fs.writeFileSync(file, Buffer.from(session));
    const verdict = nativeReplay(file);
    const status = await frame.evaluate(() => document.getElementById('status').textContent);
    check(covered && started === 'true true running' && scrolled === 0 && verdict.status === 0 &&
          /score/.test(verdict.out) && /storage is unavailable/.test(status),
        `embedded in another site: covered ${covered}, after the click ${started}, scrolled ` +
        `${scrolled}, the session's check ${verdict.status} ${verdict.out.trim().replace(/\n/g, '; ')}, ` +
        `status ${JSON.stringify(status)}`);
  } catch (error) {
    check(false, `embedded in another site: ${error.message.split('\n')[0]}`);
  } finally {
    await context.close();
    host.close();
  }
}

// A hidden tab is silent: the sound's clock stands still with the music where it was, and the same
// music goes on when the tab shows again.
async function checkHiddenSilent(browser, address) {
  const context = await browser.newContext();
  const tab = await openGame(context, address);
  for (const key of ['z', 'z']) {
    await tab.waitForTimeout(400);
    await tab.keyboard.press(key);
  }
  await tab.waitForFunction(() => Module.mipo.musicNode && Module.mipo.audio.state === 'running',
      null, {timeout: 10000});
  const hide = (hidden) => tab.evaluate((hidden) => {
    Module.mipo.musicNode.seen = true;
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
    Object.defineProperty(document, 'visibilityState',
        {configurable: true, get: () => (hidden ? 'hidden' : 'visible')});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const clock = () => tab.evaluate(() => [Module.mipo.audio.state, Module.mipo.audio.currentTime,
    Module.mipo.musicNode.seen === true]);
  await hide(true);
  await tab.waitForTimeout(300);
  const hidden = await clock();
  await tab.waitForTimeout(400);
  const still = await clock();
  await hide(false);
  await tab.waitForTimeout(400);
  const shown = await clock();
  check(hidden[0] === 'suspended' && still[1] === hidden[1] && shown[0] === 'running' &&
        shown[1] > still[1] && shown[2],
      `a hidden tab is silent: ${JSON.stringify(hidden)}, ${JSON.stringify(still)}, shown ` +
      `${JSON.stringify(shown)}`);
  await context.close();
}

const {server, address} = await startServer();
process.on('exit', () => server.kill());  // also when a check throws
await checkServer(address);
const browser = await chromium.launch({
  executablePath: '/usr/lib/chromium/chromium',
  args: ['--no-sandbox', '--autoplay-policy=document-user-activation-required'],
});
try {
  page = await browser.newPage({viewport: {width: 1280, height: 800}});
  // The scripted sessions' hooks, which a link alone never turns on.
  await page.addInitScript(() => { window.mipoTestHooks = true; });
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  page.on('console', (message) => console.log(`  page: ${message.text()}`));
  for (const session of sessions) await compareSession(page, address, session);
  if (process.env.SHOTS) await page.screenshot({path: path.join(process.env.SHOTS, 'desktop.png')});
  await checkAudio(page, address);
  await page.close();
  await playAndDownload(await browser.newContext({acceptDownloads: true}), address);
  await checkWatching(await browser.newContext(), address);
  await checkTwoTabs(await browser.newContext(), address);
  await checkHoldStill(browser, address);
  await checkPacing(browser, address);
  await checkScreens(browser, address);
  await checkManifest(browser, address);
  await checkOffline(browser);
  if (zipFile) await checkZip(browser);
  await checkBrokenStorage(browser, address);
  await checkTwoTabsBest(browser, address);
  await checkEmbedded(browser, address);
  await checkHiddenSilent(browser, address);
} finally {
  await browser.close();
  server.kill();
}
process.exit(failures ? 1 : 0);
