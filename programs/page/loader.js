//# allFunctionsCalledOnLoad
// The page's start, run in the page's head. Every file the title needs is fetched at once, in
// one request (the build packs them), before page.js and mipo.js have run, and decoded as soon
// as it is in; a bar shows the bytes received of those the build listed (in this file) until
// the game's first frame. The sounds come after the title (an effect the game plays before it
// is decoded is silent): a music the game asked for before it was decoded starts then, from its
// start. A file that fails is named on the page; a sound that fails leaves the game playing
// without it. Run before page.js, which hands it the page's Module (attach) before mipo.js runs;
// the build writes it into the page itself (site_files.mjs).
'use strict';
const MipoLoader = (() => {
  // The page's own, once page.js hands it over (attach).
  let mipo = null;
  const style = document.createElement('style');
  style.textContent = `
    #loading { position: absolute; inset: 0; display: flex; flex-direction: column; gap: 8px;
               align-items: center; justify-content: center; background: #000; color: #ccc;
               text-align: center; padding: 8px; box-sizing: border-box; z-index: 1; }
    #load-progress { width: 60%; max-width: 320px; accent-color: #6cf; }
    #load-message { white-space: pre-line; }
    #loading.failed #load-message { color: #f88; }
    #load-note { color: #f88; }`;
  document.head.append(style);
  const box = document.createElement('div');
  box.id = 'loading';
  const bar = document.createElement('progress');
  bar.id = 'load-progress';
  bar.max = 1;
  bar.value = 0;
  const message = document.createElement('div');
  message.id = 'load-message';
  message.textContent = 'Loading';
  box.append(bar, message);
  const note = document.createElement('span');
  note.id = 'load-note';
  note.setAttribute('role', 'status');
  // Run in the page's head, so its files are on the way before the body is read: the bar and
  // the note go in as soon as there is a place for them (place, from index.html).
  let started = true;
  function place() {
    const stage = document.getElementById('stage');
    const line = document.getElementById('bar');
    if (started && stage && !box.isConnected) stage.append(box);
    if (line && !note.isConnected) line.append(note);
  }

  // A failure the page says in the place of the game, by the file's name.
  class LoadError extends Error {}
  let failed = null;
  function fail(text) {
    if (failed !== null) return;
    failed = text;
    box.classList.add('failed');
    bar.hidden = true;
    message.textContent = text;
    started = true;
    place();
    console.warn('mipo: ' + text);
  }
  // A failure the game plays on without.
  function warn(text) {
    note.textContent = note.textContent ? note.textContent + ' ' + text : text;
    console.warn('mipo: ' + text);
  }

  // The bar: bytes as they arrive (decoded, as the sizes in the list are) over the sizes listed.
  let expected = 0;
  let received = 0;
  function count(bytes) {
    received += bytes;
    if (failed !== null || expected === 0) return;
    bar.value = Math.min(1, received / expected);
    message.textContent = `Loading ${Math.round(received / 1024)} of ` +
        `${Math.round(expected / 1024)} KB`;
  }

  async function fetchBytes(name) {
    let response;
    try {
      response = await fetch(name.split('/').map(encodeURIComponent).join('/'));
    } catch (error) {
      throw new LoadError(`${name} could not be fetched: ${error.message}`);
    }
    if (!response.ok) {
      throw new LoadError(`${name} could not be fetched: ${response.status} ` +
          `${response.statusText || 'error'}`.trim());
    }
    const chunks = [];
    let length = 0;
    const reader = response.body.getReader();
    try {
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        chunks.push(value);
        length += value.length;
        count(value.length);
      }
    } catch (error) {
      throw new LoadError(`${name} could not be fetched: ${error.message}`);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  // A promise failing before anyone waits on it is still a failure said once, not an error of
  // the page.
  const quiet = (promise) => (promise.catch(() => {}), promise);

  // The wasm, checked before it is compiled: an empty file or another file in its place (a
  // server's error page) says so instead of stopping in the runtime.
  const wasm = quiet(fetchBytes('mipo.wasm').then((bytes) => {
    if (bytes.length === 0) throw new LoadError('mipo.wasm is empty.');
    const magic = [0x00, 0x61, 0x73, 0x6d];
    if (bytes.length < 8 || magic.some((byte, i) => bytes[i] !== byte)) {
      throw new LoadError('mipo.wasm is not a WebAssembly program.');
    }
    performance.mark('mipo-wasm-fetched');
    return WebAssembly.compile(bytes).catch((error) => {
      throw new LoadError(`mipo.wasm cannot run in this browser: ${error.message}`);
    });
  }));

  // Whether a BMP is one the kit reads (platform/core/bmp.cpp, by the same rules): uncompressed,
  // 24 or 32 bits a pixel, sides of 1 to 2048, every row within the file.
  function readableBmp(bytes) {
    if (bytes.length < 54 || bytes[0] !== 0x42 || bytes[1] !== 0x4d) return false;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const start = view.getUint32(10, true);
    const header = view.getUint32(14, true);
    const width = view.getInt32(18, true);
    const height = Math.abs(view.getInt32(22, true));
    const bits = view.getUint16(28, true);
    if (header < 40 || view.getUint16(26, true) !== 1 || (bits !== 24 && bits !== 32) ||
        view.getUint32(30, true) !== 0) {
      return false;
    }
    if (width < 1 || width > 2048 || height < 1 || height > 2048) return false;
    const stride = Math.floor((width * bits + 31) / 32) * 4;
    return start >= 14 + header && start + stride * height <= bytes.length;
  }

  // A BMP by its name, or by its first bytes: the build's pixels of a JPEG keep the JPEG's name.
  const isBmp = (name, bytes) => /\.bmp$/i.test(name) || (bytes[0] === 0x42 && bytes[1] === 0x4d);

  // Decoded as they come, before page.js has run: the page's own once it has (attach). Sounds
  // decode in an offline context at the page's rate (page.js's), which makes its own context
  // only at the first gesture or sound.
  const pictures = {};
  const sounds = {};
  let decoder = null;
  async function decode(name, bytes) {
    if (/\.mp3$/i.test(name)) {
      try {
        decoder ??= new OfflineAudioContext(2, 1, 44100);
        sounds[name] = await decoder.decodeAudioData(bytes.slice().buffer);
      } catch {
        warn(`The sound deta/${name} could not be decoded: the game plays without it.`);
      }
    } else if (isBmp(name, bytes)) {
      // The kit reads these itself, from the file system: no blob, bitmap and canvas on the way.
      // The title's JPEGs come so, decoded by the build as the desktop decodes them.
      if (!readableBmp(bytes)) throw new LoadError(`The picture deta/${name} could not be decoded.`);
    } else if (/\.(jpe?g|png)$/i.test(name)) {
      let bitmap;
      try {
        bitmap = await createImageBitmap(new Blob([bytes]),
            {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
      } catch {
        throw new LoadError(`The picture deta/${name} could not be decoded.`);
      }
      const work = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      work.drawImage(bitmap, 0, 0);
      pictures['deta/' + name] = work.getImageData(0, 0, bitmap.width, bitmap.height);
    }
  }

  // A music that cannot be fetched is left out.
  async function fetchData(entry) {
    try {
      const bytes = await fetchBytes('deta/' + entry.name);
      return {name: entry.name, bytes, decoded: quiet(decode(entry.name, bytes))};
    } catch (error) {
      if (!(error instanceof LoadError)) throw error;
      warn(error.message + ': the game plays without it.');
      return null;
    }
  }

  // The runtime's memory there (attach): the file system writes into it.
  let instantiated;
  const running = new Promise((resolve) => (instantiated = resolve));

  // The game's first frame (attach).
  let titleShown;
  const shown = new Promise((resolve) => (titleShown = resolve));

  // The build writes the list in (site_files.mjs), so the files are asked for at once. The
  // title's come in one, deta/title.pack: each file's bytes in the list's order.
  const list = /* @MIPO_FILES@ */ {wasm: 0, pack: {name: '', size: 0}, files: []};
  // What the title waits for: its files in, the pictures among them decoded.
  const title = quiet((async ({wasm: wasmSize, pack, files}) => {
    const size = (n) => (Number.isSafeInteger(n) && n > 0 ? n : 0);
    const packed = files.filter((entry) => !entry.later);
    expected += size(wasmSize) + size(pack.size);
    count(0);
    const bytes = await fetchBytes('deta/' + pack.name);
    performance.mark('mipo-title-fetched');
    const want = packed.reduce((sum, entry) => sum + size(entry.size), 0);
    if (bytes.length !== want) {
      throw new LoadError(`deta/${pack.name} is not this page's: ${bytes.length} bytes, not ${want}.`);
    }
    // The BMPs checked at once (the kit reads them); any JPEG decoding while the game sets up,
    // which shows its first frame once they are in (decodedAll).
    let at = 0;
    const arrived = packed.map(({name, size: length}) => {
      const part = bytes.subarray(at, (at += length));
      return {name, bytes: part, decoded: quiet(decode(name, part))};
    });
    const bmp = (file) => isBmp(file.name, file.bytes);
    await Promise.all(arrived.filter(bmp).map((file) => file.decoded));
    decodedAll(Promise.all(arrived.filter((file) => !bmp(file)).map((file) => file.decoded)));
    return {files: arrived, later: files.filter((entry) => entry.later)};
  })(list));

  // Every picture the page decodes in, for the game's first frame (page_pictures.cpp): told to
  // a game already running, found by one still to start.
  let runtime = null;
  function decodedAll(all) {
    quiet(all).then(() => {
      performance.mark('mipo-title-decoded');
      if (runtime && runtime.calledRun) runtime._mipo_pictures_decoded();
    }, (error) => fail(error instanceof LoadError ? error.message :
        `The game could not load: ${error.message}`));
  }

  // A music the game started before its sound was decoded: it starts once it is, from its
  // start (the tune's opening, and the loop point where it always is).
  let wanted = null;
  function join(name) {
    if (!wanted || wanted.name !== name || !mipo.sounds[name]) return;
    const kit = mipo.kit;
    mipo.musicNode = mipo.play(name, kit.music, wanted.loopMs);
    wanted = null;
    if (kit.held) mipo.musicNode.source.playbackRate.value = 0;
    kit.started = mipo.audio.currentTime;
    kit.played = 0;
  }

  // The sounds (the effects and the music) once the title shows, so that they hold up neither
  // the title on a slow line nor the title's first frames on a fast one. By then the game's file
  // system is there.
  let filesystem = null;
  quiet(Promise.all([title, shown]).then(({0: {later: entries}}) => {
    for (const entry of entries) {
      fetchData(entry).then(async (file) => {
        if (!file) return;
        filesystem.writeFile('/deta/' + file.name, file.bytes);
        await file.decoded;
        join(file.name);
      }, (error) => warn(error.message));
    }
  }));

  for (const promise of [wasm, title]) {
    promise.catch((error) => fail(error instanceof LoadError ? error.message :
        `The game could not load: ${error.message}`));
  }

  return {
    get failed() { return failed; },
    // Once the wasm's memory is there: the runtime's file system looks at it as it writes, so
    // nothing is written before.
    running,
    readableBmp,

    // The page's Module, before mipo.js runs: the runtime's hooks go in, and the page's music
    // and first picture are followed.
    place,

    attach(module) {
      place();
      runtime = module;
      mipo = module.mipo;
      // A picture the kit found not to be what its header said.
      mipo.unreadable = (file) => fail(`The picture ${file} could not be decoded.`);
      mipo.pictures = pictures;
      mipo.sounds = sounds;
      const music = mipo.music;
      mipo.music = (name, loopMs, on) => {
        wanted = on && !mipo.sounds[name] ? {name, loopMs} : null;
        music(name, loopMs, on);
      };
      // The first frame the game shows ends the start; so does a game that ends before it
      // shows one (a file to watch that is not a replay), which says why itself.
      const show = mipo.show;
      mipo.show = (bytes) => {
        show(bytes);
        mipo.show = show;
        performance.mark('mipo-first-frame');
        started = false;
        box.remove();
        titleShown();
      };
      const ended = mipo.ended;
      mipo.ended = (verdict) => {
        if (failed === null) {
          started = false;
          box.remove();
        }
        ended(verdict);
      };
      // The runtime's own: the compiled wasm for the imports mipo.js gives, and a stop it calls
      // for. Without an instance the game never runs, and the page's buttons wait for it.
      module.instantiateWasm = (imports, receive) => {
        wasm.then((compiled) => WebAssembly.instantiate(compiled, imports).then(
            (instance) => {
              performance.mark('mipo-wasm-ready');
              receive(instance, compiled);
              instantiated();
            },
            (error) => fail(`mipo.wasm cannot run in this browser: ${error.message}`)), () => {});
        return {};
      };
      module.onAbort = (what) => fail(`The game stopped: ${what}`);
    },

    // Every file the title needs into the game's file system (FS, once mipo.js has made it); the
    // music follows when it comes.
    async files(fs) {
      const [{files}] = await Promise.all([title, running]);
      fs.mkdir('/deta');
      // Each file the pack's own bytes, not a copy (the game only reads them).
      for (const file of files) fs.writeFile('/deta/' + file.name, file.bytes, {canOwn: true});
      filesystem = fs;
    },
  };
})();
