// The page's start in Debian's chromium, headless: the title shows while the music is still on
// its way and the music joins a run once it comes; a bar of the bytes shows and grows on a slow
// line; every file that fails to load says so on the page by name, with no error of the page
// and buttons that still do no harm. And serve.mjs sends a file's precompressed copy only when
// it should, with the headers that go with it.
// usage: node start_test.mjs SITE
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const [site] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const serveScript = path.join(here, '../../programs/page/serve.mjs');

let failures = 0;
function check(ok, message) {
  console.log(`${ok ? 'ok' : 'FAIL'} ${message}`);
  if (!ok) failures++;
}

function startServer(root) {
  const server = spawn(process.execPath, [serveScript, root], {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => resolve({server, address: data.toString().trim()}));
    server.once('exit', (code) => reject(new Error(`the server stopped: ${code}`)));
  });
}

// One raw request: the path as written, the headers given.
function get(address, name, headers = {}) {
  return new Promise((resolve) => {
    http.get(address + name, {headers}, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks)}));
    }).on('error', (error) => resolve({status: 'no answer: ' + error.message, headers: {}}));
  });
}

// Each request's answer: its status, coding, type and Vary, and whether its bytes, decoded, are
// the file's.
async function checkServer(address, root) {
  const wasm = fs.readFileSync(path.join(site, 'mipo.wasm'));
  const bmp = fs.readFileSync(path.join(site, 'deta/gemuoba.bmp'));
  const jpg = fs.readFileSync(path.join(site, 'deta/haikei.JPG'));
  const page = fs.readFileSync(path.join(root, 'page.js'));
  const all = 'gzip, deflate, br, zstd';
  const cases = [
    // [path, Accept-Encoding, Range, want status, coding, type, plain bytes]
    ['mipo.wasm', all, null, 200, 'br', 'application/wasm', wasm],
    ['mipo.wasm', 'gzip', null, 200, 'gzip', 'application/wasm', wasm],
    ['mipo.wasm', 'br;q=0, gzip;q=0.5', null, 200, 'gzip', 'application/wasm', wasm],
    ['mipo.wasm', '*;q=0.1', null, 200, 'br', 'application/wasm', wasm],
    ['mipo.wasm', '*, br;q=0', null, 200, 'gzip', 'application/wasm', wasm],
    ['mipo.wasm', undefined, null, 200, undefined, 'application/wasm', wasm],
    ['mipo.wasm', 'identity', null, 200, undefined, 'application/wasm', wasm],
    ['mipo.wasm', all, 'bytes=0-9', 200, undefined, 'application/wasm', wasm],
    ['deta/gemuoba.bmp', 'gzip', null, 200, 'gzip', 'image/bmp', bmp],
    ['deta/haikei.JPG', all, null, 200, undefined, 'image/jpeg', jpg],
    // Junk: nothing in it that parses takes a copy.
    ['mipo.wasm', 'br;q=2, gzip;q=x', null, 200, undefined, 'application/wasm', wasm],
    ['mipo.wasm', ';;;,,, ;q=1,=,br;;q', null, 200, 'br', 'application/wasm', wasm],
    ['mipo.wasm', 'b\u00e9r, gz\tip, ' + 'x,'.repeat(4000), null, 200, undefined,
      'application/wasm', wasm],
    // A copy older than its file, or a folder in a copy's place, is not sent.
    ['fixture/page.js', all, null, 200, 'gzip', 'text/javascript', page],
    ['fixture/stale.js', all, null, 200, undefined, 'text/javascript', page],
    // Outside the root, a copy's name is no way out.
    ['..%2f..%2fetc%2fpasswd.gz', all, null, 403],
    ['deta/..%2f..%2f..%2fetc%2fpasswd', 'gzip', null, 403],
    ['mipo.wasm%00.gz', all, null, 403],
    ['no-such-file', all, null, 404],
  ];
  const got = [];
  for (const [name, accept, range, status, coding, type, plain] of cases) {
    const headers = {};
    if (accept !== undefined) headers['accept-encoding'] = accept;
    if (range) headers.range = range;
    const answer = await get(address, name, headers);
    const h = answer.headers;
    let bytes = answer.body;
    try {
      if (h['content-encoding'] === 'br') bytes = zlib.brotliDecompressSync(bytes);
      if (h['content-encoding'] === 'gzip') bytes = zlib.gunzipSync(bytes);
    } catch {
      bytes = null;
    }
    const wrong = answer.status !== status || (status === 200 && (
      h['content-encoding'] !== coding || h['content-type'] !== type ||
      Number(h['content-length']) !== answer.body.length || !bytes || !bytes.equals(plain) ||
      (coding !== undefined && h.vary !== 'Accept-Encoding')));
    if (wrong) {
      got.push(`${name} [${accept}${range ? ' ' + range : ''}]: ${answer.status} ` +
          `${h['content-encoding']} ${h['content-type']} vary ${h.vary}`);
    }
  }
  check(got.length === 0, `serve.mjs: ${cases.length} requests ` +
      (got.length ? `answered wrongly: ${got.join('; ')}` : 'answered as meant'));
}

// The pages's errors and warnings, kept for the checks.
function watchPage(tab) {
  const seen = {errors: [], warnings: []};
  tab.on('pageerror', (error) => seen.errors.push(error.message));
  tab.on('console', (message) => {
    if (message.type() === 'warning' || message.type() === 'error') seen.warnings.push(message.text());
  });
  return seen;
}

const isMusic = (url) => url.pathname.endsWith('/deta/mipoda.mp3');

// The title before the music: the game's frames go on while the music is held back; a run
// started meanwhile is silent, and its music starts, looping where the desktop's does, as soon
// as it is decoded.
async function checkMusicLate(browser, address) {
  const context = await browser.newContext({serviceWorkers: 'block'});
  let release;
  const held = new Promise((resolve) => (release = resolve));
  let asked = false;
  await context.route(isMusic, async (route) => {
    asked = true;
    await held;
    await route.continue();
  });
  const tab = await context.newPage();
  const seen = watchPage(tab);
  await tab.goto(address);
  await tab.waitForFunction(() => performance.getEntriesByName('mipo-first-frame').length,
      null, {timeout: 30000, polling: 50});
  const frames = () => tab.evaluate(() => Module._mipo_frames());
  const first = await frames();
  await tab.waitForTimeout(500);
  const title = await tab.evaluate(() => ({
    frames: Module._mipo_frames(), music: 'mipoda.mp3' in Module.mipo.sounds,
    effects: ['kasoru.mp3', 'kettei.mp3'].every((name) => name in Module.mipo.sounds),
    loading: !!document.getElementById('loading'),
  }));
  check(asked && !title.music && title.effects && !title.loading && title.frames > first + 10,
      `the title shows before the music: frames ${first} to ${title.frames} with the music ` +
      `${asked ? 'asked for, ' : 'not asked for, '}${title.music ? 'decoded' : 'not in'}, the ` +
      `effects ${title.effects ? 'in' : 'missing'}, the bar ${title.loading ? 'still shown' : 'gone'}`);
  for (const key of ['z', 'z']) {
    await tab.keyboard.press(key);
    await tab.waitForTimeout(300);
  }
  const run = await tab.evaluate(() => ({
    chosen: Module.mipo.effectsPlayed.filter((name) => name === 'kettei.mp3').length,
    node: !!Module.mipo.musicNode, frames: Module._mipo_frames(),
  }));
  release();
  const joined = await tab.waitForFunction(() => {
    const node = Module.mipo.musicNode;
    return node && node.source.buffer === Module.mipo.sounds['mipoda.mp3'] &&
        {loop: node.source.loop, loopStart: node.source.loopStart,
         loopEnd: node.source.loopEnd === node.source.buffer.duration};
  }, null, {timeout: 30000, polling: 50}).then((handle) => handle.jsonValue(), () => null);
  check(run.chosen >= 2 && !run.node && joined && joined.loop && joined.loopStart === 0.245 &&
        joined.loopEnd && seen.errors.length === 0,
      `a run started before the music: ${run.chosen} choices, silent (${!run.node}), then the ` +
      `music joins ${JSON.stringify(joined)}; page errors ${JSON.stringify(seen.errors)}`);
  await context.close();
}

// The title's JPEGs come in the pack as the build decoded them (BMPs of their sizes, under their
// names), so the page decodes no picture itself; a first visit's settings file is still written,
// after the first frame.
async function checkTitlePictures(browser, address) {
  const {pack, files} = JSON.parse(/\{"wasm".*\}(?=;)/.exec(
      fs.readFileSync(path.join(site, 'loader.js'), 'utf8'))[0]);
  const packed = fs.readFileSync(path.join(site, 'deta', pack.name));
  const manifest = fs.readFileSync(path.join(here, '../../game/manifest.h'), 'utf8');
  const jpegs = [];
  let at = 0;
  for (const entry of files.filter((e) => !e.later)) {
    const bytes = packed.subarray(at, (at += entry.size));
    if (!/\.jpe?g$/i.test(entry.name)) continue;
    // The size the game's manifest gives the sheet.
    const sheet = new RegExp(`\\{"${entry.name.replace('.', '\\.')}", (\\d+), (\\d+)`).exec(manifest);
    const want = sheet ? [Number(sheet[1]), Number(sheet[2])] : [0, 0];
    const got = bytes.toString('latin1', 0, 2) === 'BM' ?
        [bytes.readInt32LE(18), Math.abs(bytes.readInt32LE(22)), bytes.readUInt16LE(28)] : null;
    jpegs.push(`${entry.name} ${got ? got.join(' x ') : 'not a BMP'} for ${want.join(' x ')}`);
    check(got && got[0] === want[0] && got[1] === want[1] && got[2] === 24,
        `the pack holds ${entry.name} decoded: ${jpegs.at(-1)}`);
  }
  check(jpegs.length > 0, `the title has JPEGs to decode at build time: ${jpegs.length}`);
  const context = await browser.newContext({serviceWorkers: 'block'});
  const tab = await context.newPage();
  const seen = watchPage(tab);
  await tab.goto(address);
  await tab.waitForFunction(() => performance.getEntriesByName('mipo-first-frame').length,
      null, {timeout: 30000, polling: 50});
  const written = await tab.waitForFunction(() => FS.analyzePath('/saves/settings.ini').exists,
      null, {timeout: 10000, polling: 50}).then(() => true, () => false);
  const decoded = await tab.evaluate(() => Object.keys(Module.mipo.pictures));
  check(decoded.length === 0 && written && seen.errors.length === 0,
      `the page decodes no picture of the title (${JSON.stringify(decoded)}), a first visit's ` +
      `settings written after its first frame (${written}); page errors ${JSON.stringify(seen.errors)}`);
  await context.close();
}

// A slow line: the bar shows while the files come and grows with them, and goes with the title.
async function checkProgress(browser, address) {
  const context = await browser.newContext({serviceWorkers: 'block'});
  const tab = await context.newPage();
  const seen = watchPage(tab);
  const cdp = await context.newCDPSession(tab);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
      {offline: false, latency: 40, downloadThroughput: 150 * 1024, uploadThroughput: 64 * 1024});
  await tab.goto(address, {waitUntil: 'commit'});
  const values = [];
  let shownBar = false;
  for (let i = 0; i < 600; i++) {
    const state = await tab.evaluate(() => {
      const bar = document.getElementById('load-progress');
      return {value: bar && bar.isConnected ? bar.value : null,
              shown: !!bar && bar.isConnected && bar.offsetWidth > 0,
              title: performance.getEntriesByName('mipo-first-frame').length > 0};
    }).catch(() => ({value: null, shown: false, title: false}));
    if (state.value !== null && state.value !== values[values.length - 1]) values.push(state.value);
    shownBar ||= state.shown;
    if (state.title) break;
    await tab.waitForTimeout(50);
  }
  const after = await tab.evaluate(() => ({
    title: performance.getEntriesByName('mipo-first-frame').length > 0,
    gone: !document.getElementById('load-progress')?.isConnected,
  }));
  const rising = values.every((v, i) => i === 0 || v >= values[i - 1]);
  const between = values.filter((v) => v > 0 && v < 1).length;
  check(shownBar && rising && between >= 3 && after.title && after.gone && seen.errors.length === 0,
      `on a slow line the bar shows (${shownBar}) and grows through ${between} steps ` +
      `(${values.map((v) => v.toFixed(2)).join(' ')}), then goes with the title ` +
      `(${after.title}, ${after.gone})`);
  await context.close();
}

// Every file that fails, each its own way: what the page says, and that it says so without an
// error of its own, and that its buttons still do no harm.
async function checkFailures(browser, address) {
  const named = (name) => (url) => decodeURIComponent(url.pathname).endsWith('/' + name);
  const answer = (status, body) => (route) => route.fulfill({status, body, contentType: 'x/y'});
  // The title's pack with one of its files replaced by as many bytes of junk (the list in the
  // site's loader.js says where each lies), or cut short.
  const {pack, files} = JSON.parse(/\{"wasm".*\}(?=;)/.exec(
      fs.readFileSync(path.join(site, 'loader.js'), 'utf8'))[0]);
  const packed = fs.readFileSync(path.join(site, 'deta', pack.name));
  const spoilt = (name, junk) => {
    const bytes = Buffer.from(packed);
    let at = 0;
    for (const entry of files.filter((e) => !e.later)) {
      if (entry.name === name) Buffer.from(junk.padEnd(entry.size, '.')).copy(bytes, at);
      at += entry.size;
    }
    return answer(200, bytes);
  };
  const cases = [
    // [what, file, answer, the page's message, fatal]
    ['the title\'s files not found', 'deta/title.pack', answer(404, 'no'),
      /deta\/title\.pack could not be fetched: 404/, true],
    ['the title\'s files cut short', 'deta/title.pack', answer(200, packed.subarray(0, 1000)),
      /deta\/title\.pack is not this page's: 1000 bytes/, true],
    ['an empty wasm', 'mipo.wasm', answer(200, ''), /mipo\.wasm is empty/, true],
    ['a page in the wasm\'s place', 'mipo.wasm', answer(200, '<html>Not found</html>'),
      /mipo\.wasm is not a WebAssembly program/, true],
    ['a wasm cut short', 'mipo.wasm', (route) => route.fulfill({status: 200,
      body: fs.readFileSync(path.join(site, 'mipo.wasm')).subarray(0, 5000)}),
      /mipo\.wasm cannot run in this browser/, true],
    ['the wasm not found', 'mipo.wasm', answer(404, ''), /mipo\.wasm could not be fetched: 404/, true],
    ['a picture that is not one', 'deta/title.pack', spoilt('mipo tuzyo.bmp', 'BM' + 'garbage'),
      /picture deta\/mipo tuzyo\.bmp could not be decoded/, true],
    ['an effect that is not one', 'deta/kettei.mp3', answer(200, 'ID3 not a sound'),
      /sound deta\/kettei\.mp3 could not be decoded: the game plays without it/, false],
    ['the music not found', 'deta/mipoda.mp3', answer(404, ''),
      /deta\/mipoda\.mp3 could not be fetched: 404.*plays without it/, false],
  ];
  for (const [what, file, fulfil, want, fatal] of cases) {
    const context = await browser.newContext({serviceWorkers: 'block', hasTouch: true});
    await context.route(named(file), fulfil);
    const tab = await context.newPage();
    const seen = watchPage(tab);
    await tab.goto(address);
    const where = fatal ? '#loading.failed #load-message' : '#load-note';
    const said = await tab.waitForFunction((where) => {
      const element = document.querySelector(where);
      return element && element.isConnected && element.offsetWidth > 0 && element.textContent;
    }, where, {timeout: 30000, polling: 50}).then((h) => h.jsonValue(), () => '');
    const music = file === 'deta/mipoda.mp3';
    if (!fatal) {
      await tab.waitForFunction((music) => performance.getEntriesByName('mipo-first-frame').length &&
          (!music || document.getElementById('load-note').textContent), music,
          {timeout: 30000, polling: 50}).catch(() => {});
    }
    const before = await tab.evaluate(() => Module.calledRun ? Module._mipo_frames() : -1);
    // The buttons a player reaches for when it seems stuck.
    await tab.click('#mute');
    await tab.evaluate(() => {
      document.getElementById('touch').hidden = false;
      for (const id of ['touch-pause', 'touch-jump']) {
        const button = document.getElementById(id);
        button.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true}));
        button.dispatchEvent(new PointerEvent('pointerup', {bubbles: true}));
      }
    });
    await tab.waitForTimeout(fatal ? 300 : 600);
    const after = await tab.evaluate(() => ({
      frames: Module.calledRun ? Module._mipo_frames() : -1,
      failed: MipoLoader.failed, bar: document.getElementById('load-progress')?.hidden,
    }));
    const plays = fatal ? after.frames === -1 && after.failed !== null :
        after.frames > before && before > 0 && after.failed === null;
    check(want.test(said) && plays && seen.errors.length === 0,
        `${what}: the page says "${said}", ${fatal ? 'the game does not start' : 'the game plays'} ` +
        `(frames ${before} to ${after.frames}), page errors ${JSON.stringify(seen.errors)}`);
    await context.close();
  }
}

// The page's check of a BMP (loader.js), which names a bad one before the game starts, takes
// what the kit reads (platform/core/bmp.cpp, tests/bmp_test.cpp's cases) and nothing else.
async function checkBmps(browser, address) {
  const good = fs.readFileSync(path.join(site, 'deta/kraihu.bmp'));  // 17 x 17: rows padded
  const set = (at, value, width = 4) => {
    const bytes = Buffer.from(good);
    bytes.writeUIntLE(value >>> 0, at, width);
    return bytes;
  };
  const top = set(22, -17);
  const cases = [
    ['the game\'s picture', good, true], ['its rows top-down', top, true],
    ['32 bits a pixel', set(28, 32, 2).subarray(0, 54), false],
    ['shorter than a header', good.subarray(0, 53), false], ['not a BMP', set(0, 0x4b50, 2), false],
    ['its last row cut by a byte', good.subarray(0, good.length - 1), false],
    ['its rows declared beyond the file', set(22, 2048), false], ['no width', set(18, 0), false],
    ['a negative width', set(18, -3), false], ['too wide', set(18, 2049), false],
    ['no height', set(22, 0), false], ['the lowest height', set(22, -2147483648), false],
    ['too high upside down', set(22, -2049), false], ['8 bits a pixel', set(28, 8, 2), false],
    ['16 bits a pixel', set(28, 16, 2), false], ['run-length coded', set(30, 1), false],
    ['bit fields', set(30, 3), false], ['two planes', set(26, 2, 2), false],
    ['the old 12-byte header', set(14, 12), false],
    ['a header longer than the file', set(14, 0xffffffff), false],
    ['rows inside the header', set(10, 20), false], ['rows past the end', set(10, 0xffffffff), false],
  ];
  const context = await browser.newContext({serviceWorkers: 'block'});
  const tab = await context.newPage();
  await tab.goto(address);
  const taken = await tab.evaluate((files) => files.map((bytes) =>
      MipoLoader.readableBmp(Uint8Array.from(bytes))), cases.map(([, bytes]) => [...bytes]));
  const wrong = cases.filter(([, , want], i) => taken[i] !== want).map(([what]) => what);
  check(wrong.length === 0, `the page takes the BMPs the kit reads and refuses ${cases.length - 2} ` +
      `others; wrong about ${JSON.stringify(wrong)}`);
  await context.close();
}

// A fixture beside the site for the server's own cases: a fresh copy and a stale one, and a
// folder in a copy's place.
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'mipo-start-'));
fs.cpSync(site, root, {recursive: true, preserveTimestamps: true});
const fixture = path.join(root, 'fixture');
fs.mkdirSync(fixture);
const pageJs = fs.readFileSync(path.join(site, 'page.js'));
fs.writeFileSync(path.join(fixture, 'page.js'), pageJs);
fs.mkdirSync(path.join(fixture, 'page.js.br'));
fs.writeFileSync(path.join(fixture, 'page.js.gz'), zlib.gzipSync(pageJs));
fs.writeFileSync(path.join(fixture, 'stale.js.gz'), zlib.gzipSync(Buffer.from('old')));
fs.writeFileSync(path.join(fixture, 'stale.js.br'), zlib.brotliCompressSync(Buffer.from('old')));
fs.writeFileSync(path.join(fixture, 'stale.js'), pageJs);
const past = new Date(Date.now() - 60000);
for (const name of ['stale.js.gz', 'stale.js.br']) fs.utimesSync(path.join(fixture, name), past, past);

const {server, address} = await startServer(root);
process.on('exit', () => {
  server.kill();
  fs.rmSync(root, {recursive: true, force: true});
});
await checkServer(address, fixture);
const browser = await chromium.launch({
  executablePath: '/usr/lib/chromium/chromium',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
try {
  await checkMusicLate(browser, address);
  await checkTitlePictures(browser, address);
  await checkProgress(browser, address);
  await checkFailures(browser, address);
  await checkBmps(browser, address);
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
