// Two build steps for the site, run by CMake:
//   node site_files.mjs list SITE NAMES MANIFEST LOADER PAGE [PIXELS]   writes SITE/loader.js, LOADER with
//     the list in it: the data files NAMES (a JSON list) with their sizes, which of them are music
//     and which come after the title (the sounds: MANIFEST, game/manifest.h, names them), and the
//     wasm's size, so the page asks for them all
//     at once and can show how much of its start has arrived; SITE/deta/title.pack, the files
//     the title needs in one (a JPEG as PIXELS/NAME.bmp, its pixels, where that is); SITE/../packed.txt, their names, which the worker leaves out; and
//     SITE/index.html, PAGE with a preload of the pack and the page's own scripts and style sheet
//     written in (all but mipo.js).
//   node site_files.mjs compress SITE   writes NAME.gz and NAME.br beside each file of SITE that
//     compresses (text, the wasm, the BMPs, the glyph atlas), for servers that send a file's
//     precompressed copy; a copy that saves nothing is not kept, nor one whose file is gone.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [command, site, ...rest] = process.argv.slice(2);

function list(namesFile, manifestFile, loaderFile, pageFile, pixelsFolder) {
  const names = JSON.parse(fs.readFileSync(namesFile, 'utf8'));
  // The page asks for deta/NAME: a name is one file there, never a way out of it.
  for (const name of names) {
    if (typeof name !== 'string' || !/^[^/\\]+$/.test(name) || /^\.\.?$/.test(name)) {
      throw new Error(`not a data file's name: ${JSON.stringify(name)}`);
    }
  }
  const manifest = fs.readFileSync(manifestFile, 'utf8');
  const music = new Set([...manifest.matchAll(/kMusicFile\s*=\s*"([^"]+)"/g)].map((m) => m[1]));
  // The sounds come after the title's first frame (no sound plays before a key anyway).
  const effects = /kSfxFiles\[\]\s*=\s*\{([^}]*)\}/.exec(manifest);
  if (!effects) throw new Error(`${manifestFile} names no effects`);
  const later = new Set([...music, ...[...effects[1].matchAll(/"([^"]+)"/g)].map((m) => m[1])]);
  const files = names.map((name) => {
    const entry = {name, size: fs.statSync(path.join(site, 'deta', name)).size};
    if (music.has(name)) entry.music = true;
    if (later.has(name)) entry.later = true;
    return entry;
  });
  const wasm = fs.statSync(path.join(site, 'mipo.wasm')).size;
  // The title's files in one: a line of slow round trips costs more than the bytes. Each file's
  // bytes in the list's order, so the list says where each begins; the sounds come on their own.
  // A JPEG goes in as the desktop decodes it (PIXELS/NAME.bmp, title_pixels.cpp's), under its own
  // name: the kit reads a BMP by its bytes, whatever its name.
  const packed = files.filter((entry) => !entry.later);
  const bytes = Buffer.concat(packed.map((entry) => {
    const decoded = pixelsFolder && path.join(pixelsFolder, entry.name + '.bmp');
    if (!decoded || !fs.existsSync(decoded)) return fs.readFileSync(path.join(site, 'deta', entry.name));
    const pixels = fs.readFileSync(decoded);
    entry.size = pixels.length;
    return pixels;
  }));
  const pack = {name: 'title.pack', size: bytes.length};
  writeChanged(path.join(site, 'deta', pack.name), bytes);
  // Not the worker's to keep: the page asks for the pack, never for these on their own.
  writeChanged(path.join(site, '..', 'packed.txt'),
      packed.map((entry) => `deta/${entry.name}\n`).join(''));
  const out = path.join(site, 'loader.js');
  const loader = fs.readFileSync(loaderFile, 'utf8');
  const marker = /\/\* @MIPO_FILES@ \*\/ \{[^;\n]*\}/;
  if (!marker.test(loader)) throw new Error(`${loaderFile} has no place for the list`);
  const text = loader.replace(marker, () => JSON.stringify({wasm, pack, files}));
  // Written only when it changes, so the site's version moves only with the site.
  writeChanged(out, text);
  // The title's files asked for by the page's first lines, beside the wasm, not once its
  // scripts have run; loader.js's requests take them up.
  const page = fs.readFileSync(pageFile, 'utf8');
  const place = /<!-- @MIPO_PRELOADS@ [^>]*-->\n/;
  if (!place.test(page)) throw new Error(`${pageFile} has no place for the preloads`);
  // The runtime too: with the page's scripts written into it, nothing else waits for the body.
  const link = `<link rel="preload" href="deta/${pack.name}" as="fetch" crossorigin>\n` +
      '<link rel="preload" href="mipo.js" as="script">\n';
  writeChanged(path.join(site, 'index.html'), inline(page.replace(place, () => link),
      {'loader.js': text}));
}

const kCompileHint = '//# allFunctionsCalledOnLoad\n';

// The page's own scripts and style sheet written into the page, each in its own element, so
// each still runs as a script of its own: the page asks for them in no request of their own,
// which on a line that takes six requests at a time put them in a second wave behind the wasm
// and the pack. Not the runtime, mipo.js, which finds the wasm beside its own address. The
// files stay in the site as they are (the worker keeps them; a test reads them). `made` holds
// the text of those this step writes itself.
function inline(page, made) {
  const read = (name, closing) => {
    if (!/^[\w.-]+$/.test(name)) throw new Error(`not a file of the site: ${name}`);
    const text = made[name] ?? fs.readFileSync(path.join(site, name), 'utf8');
    // Text that would end the element early, or change how the parser reads it, stays out.
    if (new RegExp(`<!--|<script|</${closing}`, 'i').test(text)) {
      throw new Error(`${name} cannot go into the page as it is: it holds <!--, <script or </${closing}`);
    }
    return text.replace(/\n$/, '');
  };
  // A script that opens with V8's compile hint keeps it as its first line, where it counts.
  const script = (name) => {
    const text = read(name, 'script');
    const hint = text.startsWith(kCompileHint) ? kCompileHint : '';
    return `<script>${hint}/* ${name} */\n${text.slice(hint.length)}\n</script>`;
  };
  return page
      .replace(/<script src="([^"]+)"><\/script>/g, (tag, name) =>
          name === 'mipo.js' ? tag : script(name))
      .replace(/<link rel="stylesheet" href="([^"]+)">/g,
          (tag, name) => `<style>/* ${name} */\n${read(name, 'style')}\n</style>`);
}

function writeChanged(file, data) {
  const bytes = Buffer.from(data);
  if (!fs.existsSync(file) || !fs.readFileSync(file).equals(bytes)) fs.writeFileSync(file, bytes);
}

const compressible = /\.(html|js|mjs|json|webmanifest|wasm|bmp|dat|txt|css|svg|pack)$/i;
const variants = [
  ['.gz', (bytes) => zlib.gzipSync(bytes, {level: 9})],
  ['.br', (bytes) => zlib.brotliCompressSync(bytes, {params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
  }})],
];

function compress() {
  const names = fs.readdirSync(site, {recursive: true})
      .filter((name) => fs.statSync(path.join(site, name)).isFile());
  for (const name of names) {
    const file = path.join(site, name);
    const variant = /\.(gz|br)$/.exec(name);
    if (variant) {
      const source = file.slice(0, -variant[0].length);
      if (!fs.existsSync(source) || !compressible.test(source)) fs.rmSync(file);
      continue;
    }
    if (!compressible.test(name)) continue;
    const stat = fs.statSync(file);
    let bytes = null;
    for (const [suffix, pack] of variants) {
      const out = file + suffix;
      if (fs.existsSync(out) && fs.statSync(out).mtimeMs >= stat.mtimeMs) continue;
      bytes ??= fs.readFileSync(file);
      const packed = pack(bytes);
      // A copy no smaller than the file is only another file to keep in step.
      if (packed.length < bytes.length) fs.writeFileSync(out, packed);
      else fs.rmSync(out, {force: true});
    }
  }
}

if (command === 'list') list(...rest);
else if (command === 'compress') compress();
else {
  console.error('usage: site_files.mjs list SITE NAMES MANIFEST LOADER PAGE [PIXELS] | compress SITE');
  process.exit(2);
}
