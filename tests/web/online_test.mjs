// The page's Online screen against a real mipo-scores on 127.0.0.1 (SQLite in a temporary folder,
// the page's origin allowed), in Debian's chromium, headless: a link's ?scores= names the server,
// the player types a name and turns sending on with the game's keys, plays today's challenge
// (a short run ended with Escape), and the run is sent with the page's stamp, verified and placed
// on the day's board, which the screen then shows with the player's place; "Play ranked" takes a
// ticket and its session's run goes on the ranked board; the name's token, and no queued run,
// are left in the browser's storage. Then the answers a page must live with, each from a server of
// the test's own: none listening (said, the run stays queued), the server's JSON refusal (the run
// dropped, the reason shown) and a proxy's non-JSON 403 (the run kept, and sent from storage
// with the next visit once the server takes it); and where the browser keeps nothing, no name is
// claimed at all.
// usage: node online_test.mjs SITE MIPO_SCORES
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const [site, scoresProgram] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
if (!scoresProgram || !fs.existsSync(scoresProgram)) {
  console.log(`no mipo-scores at ${scoresProgram}: skipped`);
  process.exit(0);
}

let failures = 0;
function check(ok, message) {
  console.log(`${ok ? 'ok' : 'FAIL'} ${message}`);
  if (!ok) failures++;
}

// A child that prints its address on its first line.
function start(program, args, pattern) {
  const child = spawn(program, args, {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    child.stdout.once('data', (data) => {
      const match = pattern.exec(data.toString());
      if (match) resolve({child, address: match[1]});
      else reject(new Error(`unexpected: ${data}`));
    });
    child.once('exit', (code) => reject(new Error(`${program} stopped: ${code}`)));
  });
}

// A server of the test's own that answers every request of the API as `answer` says, with the
// CORS a browser asks of it; none listening when `answer` is null (its port closed again).
async function fakeServer(origin, answer) {
  const heard = [];
  const server = http.createServer((request, response) => {
    heard.push(`${request.method} ${request.url}`);
    response.setHeader('Access-Control-Allow-Origin', origin);
    response.setHeader('Access-Control-Allow-Methods', 'GET, POST');
    response.setHeader('Access-Control-Allow-Headers', 'Content-Type');
    if (request.method === 'OPTIONS') return response.writeHead(204).end();
    request.resume();
    request.on('end', () => {
      response.writeHead(answer.status, {'Content-Type': answer.type});
      response.end(answer.body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = `http://127.0.0.1:${server.address().port}`;
  if (!answer) await new Promise((resolve) => server.close(resolve));
  return {server, address, heard};
}

const kGrid = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_ ';
const kRows = 6;
const rowLength = (row) => (row < kRows - 1 ? 13 : 2);

async function press(tab, key) {
  await tab.keyboard.down(key);
  await tab.waitForTimeout(70);
  await tab.keyboard.up(key);
  await tab.waitForTimeout(70);
}

async function pressAll(tab, keys) {
  for (const key of keys) await press(tab, key);
}

// The keys that type `name` on the name's grid from its first cell, then Done, as the screen
// moves its cursor: rows wrap, a shorter row takes the column to its last cell.
function nameKeys(name) {
  const keys = [];
  let row = 0;
  let column = 0;
  const moveTo = (toRow, toColumn) => {
    while (row !== toRow) {
      keys.push('ArrowDown');
      row = (row + 1) % kRows;
      column = Math.min(column, rowLength(row) - 1);
    }
    while (column !== toColumn) {
      keys.push('ArrowRight');
      column = (column + 1) % rowLength(row);
    }
    keys.push('z');
  };
  for (const c of name) moveTo(Math.floor(kGrid.indexOf(c) / 13), kGrid.indexOf(c) % 13);
  moveTo(kRows - 1, 1);
  return keys;
}

// O on the title, the name typed, sending on; the cursor left on "Send runs" (line 7).
async function setUp(tab, name) {
  await pressAll(tab, ['o', ...Array(5).fill('ArrowDown'), 'z', ...nameKeys(name),
    'ArrowDown', 'ArrowDown', 'z']);
}

// A run on the title's preselected difficulty, ended with Escape a moment in.
async function playShortRun(tab) {
  await tab.waitForTimeout(300);
  await pressAll(tab, ['z', 'z']);
  await tab.waitForTimeout(2500);
  await press(tab, 'Escape');
}

async function storageNames(tab) {
  return tab.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('mipo', 1);
    r.onerror = () => reject(r.error);
    r.onsuccess = () => {
      const keys = r.result.transaction('files').objectStore('files').getAllKeys();
      keys.onsuccess = () => {
        r.result.close();
        resolve(keys.result);
      };
    };
  }));
}

async function storedText(tab, name) {
  return tab.evaluate((name) => new Promise((resolve) => {
    const r = indexedDB.open('mipo', 1);
    r.onsuccess = () => {
      const got = r.result.transaction('files').objectStore('files').get(name);
      got.onsuccess = () => resolve(got.result ? new TextDecoder().decode(got.result) : null);
    };
  }), name);
}

async function waitSaid(tab, pattern, timeout) {
  const source = pattern.source;
  const found = await tab.waitForFunction((source) => (Module.mipo.onlineSaid || []).some(
      (line) => new RegExp(source).test(line)), source, {polling: 100, timeout})
      .then(() => true, () => false);
  const said = await tab.evaluate(() => Module.mipo.onlineSaid || []);
  return {found, said: JSON.stringify(said)};
}

async function openPage(browser, address, server) {
  const context = await browser.newContext();
  const tab = await context.newPage();
  tab.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  await tab.goto(`${address}?scores=${encodeURIComponent(server)}`);
  await tab.waitForFunction(() => Module.calledRun && Module._mipo_frames() > 5, null,
      {polling: 50});
  return {context, tab};
}

async function checkDailyChallenge(browser, address, scores) {
  const {context, tab} = await openPage(browser, address, scores);
  const daily = await (await fetch(`${scores}/api/v1/daily`)).json();
  await setUp(tab, 'Mia');
  // Up four lines to "Play today's challenge" (difficulty 1).
  await pressAll(tab, [...Array(4).fill('ArrowUp'), 'z']);
  const started = await tab.waitForFunction((seed) => Module._mipo_session_seed() === seed,
      daily.seeds['1'], {polling: 50, timeout: 10000}).then(() => true, () => false);
  check(started, `today's challenge begins on the day's seed ${daily.seeds['1']}`);
  await playShortRun(tab);
  const sent = await waitSaid(tab, /^Sent your run to .*, place 1 today\.$/, 30000);
  check(sent.found, `the run is sent, verified and placed first today: ${sent.said}`);
  const board = await (await fetch(`${scores}/api/v1/boards/daily/1`)).json();
  check(board.entries && board.entries.some((entry) => entry.name === 'Mia'),
      `the day's board on the server has Mia: ${JSON.stringify(board.entries)}`);
  const replay = board.entries && board.entries.length ?
      await (await fetch(scores + board.entries[0].replay)).text() : '';
  check(/^# made-by mipo [0-9.]+ web$/m.test(replay),
      `the run sent bears the page's stamp: ${(/^# made-by.*$/m.exec(replay) || [''])[0]}`);
  // Back on the title: the Online screen's "Today's board" shows the player's place.
  await tab.waitForTimeout(1500);
  await pressAll(tab, ['o', 'ArrowDown', 'z']);
  const place = await tab.waitForFunction(() => Module._mipo_online_place() >= 0, null,
      {polling: 50, timeout: 10000}).then(() => tab.evaluate(() => Module._mipo_online_place()),
      () => -1);
  check(place === 1, `the screen's day's board shows the player's place: ${place}`);
  // From the board back to the menu, down to "Play ranked": a ticket, a session on its seed,
  // and its first run sent with it.
  await pressAll(tab, ['x', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'z']);
  const ticketed = await tab.waitForFunction((seed) => Module._mipo_session_seed() !== seed,
      daily.seeds['1'], {polling: 50, timeout: 10000}).then(() => true, () => false);
  check(ticketed, 'Play ranked begins a session on the ticket\'s seed');
  await playShortRun(tab);
  const ranked = await waitSaid(tab, /^Sent your run to .*, place 1 on the ranked board\.$/, 30000);
  check(ranked.found, `the ranked session's first run goes on the ranked board: ${ranked.said}`);
  const tokens = await storedText(tab, 'scores-tokens');
  check(new RegExp(`^[0-9a-f]{64} ${scores} Mia\\n$`).test(tokens || ''),
      `the name's token is kept in the browser's storage: ${JSON.stringify(tokens)}`);
  const settings = await storedText(tab, 'settings.ini') || '';
  check([`scores_server = ${scores}`, 'scores_name = Mia', 'scores_send = on'].every(
      (line) => settings.split('\n').includes(line)),
      `the link's server, the name and sending are kept in settings.ini: ${JSON.stringify(settings)}`);
  const names = await storageNames(tab);
  check(!names.some((name) => name.startsWith('outbox/')),
      `no run is left queued: ${JSON.stringify(names)}`);
  await context.close();
}

// Each answer a run to the server may get, and what the page makes of it.
const kRefusals = [
  {what: 'no server listening', answer: null, said: /^Could not reach .*kept to send later\.$/,
    kept: true},
  {what: "the server's JSON refusal", kept: false,
    answer: {status: 422, type: 'application/json', body: '{"error": "diverges at frame 600"}'},
    said: /refused your run: diverges at frame 600\.$/},
  {what: "a proxy's 403 page", kept: true,
    answer: {status: 403, type: 'text/html', body: '<html><body>Forbidden</body></html>'},
    said: /answered status 403: the run is kept to send later\.$/},
];

async function checkRefusal(browser, address, origin, refusal) {
  const {server, address: scores} = await fakeServer(origin, refusal.answer);
  const {context, tab} = await openPage(browser, address, scores);
  await setUp(tab, 'Rex');
  await press(tab, 'x');
  await playShortRun(tab);
  const said = await waitSaid(tab, refusal.said, 30000);
  check(said.found, `${refusal.what}: the page says so: ${said.said}`);
  await tab.waitForTimeout(500);  // the storage's write after the answer
  const names = await storageNames(tab);
  const queued = names.filter((name) => /^outbox\/.*\.replay$/.test(name));
  check(queued.length === (refusal.kept ? 1 : 0),
      `${refusal.what}: the run is ${refusal.kept ? 'kept' : 'dropped'}: ${JSON.stringify(names)}`);
  // Kept, it goes with the next visit once the server takes it: the outbox comes back from
  // storage with the page.
  if (refusal.kept && refusal.answer) {
    Object.assign(refusal.answer, {status: 200, type: 'application/json',
      body: '{"duplicate": false, "runs": [{"run": 1, "difficulty": 1, "score": 9, "place": 3}]}'});
    await tab.reload();
    const resent = await waitSaid(tab, /^Sent your run to .*: score 9, difficulty 1, place 3 /, 30000);
    check(resent.found, `${refusal.what}: the kept run goes with the next visit: ${resent.said}`);
    await tab.waitForTimeout(500);
    const left = (await storageNames(tab)).filter((name) => name.startsWith('outbox/'));
    check(left.length === 0, `${refusal.what}: and leaves the outbox: ${JSON.stringify(left)}`);
  }
  await context.close();
  server.close();
}

// Where the browser keeps nothing, a name is never claimed: its token could not outlast the tab.
async function checkNoStorage(browser, address, origin) {
  const answer = {status: 200, type: 'application/json', body: '{}'};
  const {server, address: scores, heard} = await fakeServer(origin, answer);
  const context = await browser.newContext();
  await context.addInitScript(() => Object.defineProperty(window, 'indexedDB', {
    get() { throw new DOMException('denied', 'SecurityError'); },
  }));
  const tab = await context.newPage();
  tab.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  await tab.goto(`${address}?scores=${encodeURIComponent(scores)}`);
  await tab.waitForFunction(() => Module.calledRun && Module._mipo_frames() > 5, null,
      {polling: 50});
  await setUp(tab, 'Zed');
  await press(tab, 'x');
  await playShortRun(tab);
  const said = await waitSaid(tab, /cannot keep the name's token: the name is not claimed/, 30000);
  check(said.found, `storage denied: the page says the name is not claimed: ${said.said}`);
  // "Play ranked" claims too: refused the same way, and nothing reaches the server.
  await pressAll(tab, ['o', ...Array(4).fill('ArrowDown'), 'z']);
  await tab.waitForTimeout(1500);
  const seed = await tab.evaluate(() => Module._mipo_session_seed());
  check(heard.length === 0, `storage denied: the server hears nothing: ${JSON.stringify(heard)}`);
  await pressAll(tab, ['x', 'x']);
  check(await tab.evaluate(() => Module._mipo_session_seed()) === seed,
      'storage denied: no ranked session begins');
  await context.close();
  server.close();
}

const page = await start(process.execPath,
    [path.join(here, '../../programs/page/serve.mjs'), site], /^(http:\/\/\S+)/);
const origin = new URL(page.address).origin;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mipo-online-test-'));
const scores = await start(scoresProgram, ['--db', path.join(work, 'scores.sqlite'), '--listen',
  '127.0.0.1:0', '--allow-origin', origin], /^listening on (http:\/\/\S+)/);
process.on('exit', () => {
  page.child.kill();
  scores.child.kill();
  fs.rmSync(work, {recursive: true, force: true});
});
const browser = await chromium.launch({executablePath: '/usr/lib/chromium/chromium',
  args: ['--no-sandbox']});
try {
  await checkDailyChallenge(browser, page.address, scores.address);
  for (const refusal of kRefusals) await checkRefusal(browser, page.address, origin, refusal);
  await checkNoStorage(browser, page.address, origin);
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
