// How long the page takes from navigation to the game's first frame (the title), beside two
// floors: a plain page (bench/page_start/floor.html: one picture fetched, decoded and drawn on a
// 400 x 300 canvas) and the least an emscripten page of the game's kind does (floor_main.cpp,
// built with the page's toolchain and flags into build-web/bench-floor: the runtime started and
// one fetched, decoded picture drawn by main()), in headless chromium, each visit a first one (a fresh browser context, no cache, no
// service worker), taking turns; on loopback and under the browser's fast and slow 3G. Prints
// the medians, and the bytes over the wire before the first frame and in all.
//   node bench/page_start.mjs [SITE] [--runs N] [--before OLD_SITE] [--profiles a,b]
// SITE is build-web/site by default; OLD_SITE, another build of the site, is measured beside it
// (an older page, say, to compare). Needs tests/web's npm ci and Debian's chromium; the
// emscripten floor is left out, and said so, where SITE has no bench-floor beside it.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.join(here, '..');
const {chromium} = await import(path.join(repo, 'tests/web/node_modules/playwright-core/index.mjs'));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [, value] = args.splice(at, 2);
  return value;
};
const runs = Number(option('--runs', 5));
const before = option('--before', null);
const profileNames = option('--profiles', 'loopback,fast3g,slow3g').split(',');
const site = path.resolve(args[0] || path.join(repo, 'build-web/site'));

// The presets chromium's developer tools give these names (bytes a second, milliseconds).
const profiles = {
  loopback: null,
  fast3g: {latency: 562.5, downloadThroughput: 180000, uploadThroughput: 84375},
  slow3g: {latency: 2000, downloadThroughput: 50000, uploadThroughput: 50000},
};

function serve(root, mounts) {
  const server = spawn(process.execPath, [path.join(repo, 'programs/page/serve.mjs'), root,
    ...mounts], {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => resolve({server, address: data.toString().trim()}));
    server.once('exit', (code) => reject(new Error(`the server stopped: ${code}`)));
  });
}

// The game's first frame, for any build of the page: the first call of mipo.show, once it has
// drawn. page.js makes Module, so the hook waits for it there.
function hookFirstFrame() {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set(value) {
      module = value;
      const mipo = value && value.mipo;
      if (!mipo || mipo.benched) return;
      mipo.benched = true;
      const show = mipo.show;
      mipo.show = function (bytes) {
        show.call(this, bytes);
        if (window.firstFrame === undefined) window.firstFrame = performance.now();
      };
    },
  });
}

// Every target's first frame (window.firstFrame, set by the floors and by hookFirstFrame) said on
// the console: waiting for it by polling the page would run the driver's own script in the
// page's main thread, milliseconds of it, while the page starts.
function sayFirstFrame() {
  let first;
  Object.defineProperty(window, 'firstFrame', {
    configurable: true,
    get: () => first,
    set(value) {
      if (first !== undefined) return;
      first = value;
      console.debug('mipo-bench-first-frame ' + value);
    },
  });
}

// One first visit: milliseconds to the first frame, bytes over the wire by then and once the
// network has been quiet for a second (the music that comes after the title included).
async function visit(browser, url, profile, game) {
  const context = await browser.newContext({serviceWorkers: 'block'});
  await context.addInitScript(sayFirstFrame);
  if (game) await context.addInitScript(hookFirstFrame);
  const tab = await context.newPage();
  const framed = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no first frame from ${url}`)), 300000);
    tab.on('console', (message) => {
      const said = /^mipo-bench-first-frame (.*)$/.exec(message.text());
      if (said) {
        clearTimeout(timer);
        resolve(Number(said[1]));
      }
    });
  });
  const cdp = await context.newCDPSession(tab);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  if (profile) await cdp.send('Network.emulateNetworkConditions', {offline: false, ...profile});
  let bytes = 0;
  let open = 0;
  let quietSince = Date.now();
  let bytesThen = null;
  cdp.on('Network.requestWillBeSent', () => open++);
  const done = (event) => {
    bytes += event.encodedDataLength || 0;
    open--;
    quietSince = Date.now();
  };
  cdp.on('Network.loadingFinished', done);
  cdp.on('Network.loadingFailed', done);
  await tab.goto(url, {waitUntil: 'commit'});
  const frame = await framed;
  bytesThen = bytes;
  while (open > 0 || Date.now() - quietSince < 1000) await new Promise((r) => setTimeout(r, 100));
  await context.close();
  return {frame, framed: bytesThen, bytes};
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const wasmFloor = path.join(site, '..', 'bench-floor');
const hasWasmFloor = fs.existsSync(path.join(wasmFloor, 'floor.wasm'));
if (!hasWasmFloor) console.log(`no emscripten floor at ${wasmFloor}: build the page first`);
const started = await serve(site, [`/bench=${path.join(here, 'page_start')}`,
  ...(hasWasmFloor ? [`/floor=${wasmFloor}`] : [])]);
const old = before ? await serve(path.resolve(before), []) : null;
const targets = [
  {name: 'floor', url: started.address + 'bench/floor.html', game: false},
  ...(hasWasmFloor ? [{name: 'wasm', url: started.address + 'floor/', game: false}] : []),
  {name: 'page', url: started.address, game: true},
];
if (old) targets.push({name: 'before', url: old.address, game: true});
const browser = await chromium.launch({executablePath: '/usr/lib/chromium/chromium',
                                       args: ['--no-sandbox']});
try {
  for (const profileName of profileNames) {
    const results = Object.fromEntries(targets.map((t) => [t.name, []]));
    for (let run = 0; run < runs; run++) {
      for (const target of targets) {
        results[target.name].push(await visit(browser, target.url, profiles[profileName], target.game));
      }
    }
    console.log(`${profileName}: ${runs} first visits each, taking turns`);
    const floor = median(results.floor.map((r) => r.frame));
    const wasm = hasWasmFloor ? median(results.wasm.map((r) => r.frame)) : NaN;
    for (const target of targets) {
      const r = results[target.name];
      const ms = median(r.map((x) => x.frame));
      const ratios = `${(ms / floor).toFixed(2)}x the floor` +
          (hasWasmFloor ? `, ${(ms / wasm).toFixed(2)}x wasm` : '');
      console.log(`  ${target.name.padEnd(6)} first frame ${ms.toFixed(0).padStart(6)} ms ` +
          `(${ratios}; runs ${r.map((x) => x.frame.toFixed(0)).join(' ')})` +
          `, wire ${(median(r.map((x) => x.framed)) / 1024).toFixed(0)} KB by then, ` +
          `${(median(r.map((x) => x.bytes)) / 1024).toFixed(0)} KB in all`);
    }
  }
} finally {
  await browser.close();
  started.server.kill();
  if (old) old.server.kill();
}
