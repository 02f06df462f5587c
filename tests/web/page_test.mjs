// The page in Debian's chromium, headless: scripted sessions show frames pixel-identical to the
// native simulator's pictures, and the sound runs once a key is pressed.
// usage: node page_test.mjs SITE SCRIPTS REFS   (REFS/NAME/ holds mipo-sim's frame-*.png and
// frames.txt, its frame count, for each session; page_test.sh makes them)
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const [site, scripts, refs] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const serveScript = path.join(here, '../../platform/web/serve.mjs');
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

function startServer() {
  const server = spawn(process.execPath,
      [serveScript, site, `/scripts=${scripts}`, `/refs=${refs}`], {stdio: ['ignore', 'pipe', 'inherit']});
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

const {server, address} = await startServer();
await checkServer(address);
const browser = await chromium.launch({
  executablePath: '/usr/lib/chromium/chromium',
  args: ['--no-sandbox', '--autoplay-policy=document-user-activation-required'],
});
try {
  const page = await browser.newPage({viewport: {width: 1280, height: 800}});
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  page.on('console', (message) => console.log(`  page: ${message.text()}`));
  for (const session of sessions) await compareSession(page, address, session);
  await checkAudio(page, address);
} finally {
  await browser.close();
  server.kill();
}
process.exit(failures ? 1 : 0);
