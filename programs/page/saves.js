//# allFunctionsCalledOnLoad
// The game's save folder (/saves: the high score, the settings, best.replay, replays/) kept in
// IndexedDB in the desktop's formats (settings.ini is the text the desktop writes). Each save is
// one transaction, so two tabs never interleave: the last writer keeps the higher score with its
// best.replay, and the newest sessions of both are kept. Storage that is missing, denied or not
// ours to use (another version, no store) leaves the game playing without saves: `problem` says
// why, and nothing in storage is ever deleted for it.
'use strict';
var MipoSaves = (() => {
  const kFolder = '/saves';
  const kStore = 'files';
  const kScore = 'deta.dat';
  const kKept = 20;  // sessions, as on the desktop
  // Only what the game writes there; anything else in storage is left alone and never read.
  const kName = /^(deta\.dat|settings\.ini|best\.replay|replays\/[0-9]{8}-[0-9]{6}(Z(-[1-9][0-9]{0,5})?)?\.replay)$/;
  const kBest = 'best.replay';
  // The high-score server's: the names' tokens and the runs waiting to be sent. Kept and read as
  // the saves are, but no saves of a player's to export or import: an import never takes them
  // nor removes them (`names` leaves them out).
  const kOnline = /^(scores-tokens|outbox\/[0-9]{8}-[0-9]{6}Z?-[0-9]{4}\.(replay|ticket))$/;
  const kTokens = 'scores-tokens';
  const kOpenMs = 5000;  // an open that never answers is storage we cannot use
  const saved = new Map();  // name -> what storage was last known to hold
  const self = {load, save, score, replace, names: kName, kept: kKept, problem: null};
  let replaced = false;  // by an import: this tab saves no more, and reloads
  let askedToPersist = false;

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  // Storage's open database, or a rejection naming why it cannot be used.
  async function open() {
    let r;
    try {
      r = indexedDB.open('mipo', 1);  // the getter itself throws where storage is denied
    } catch (error) {
      throw new Unusable('unavailable', error);
    }
    r.onupgradeneeded = () => r.result.createObjectStore(kStore);
    let timer;
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error('no answer')), kOpenMs);
    });
    let db;
    try {
      db = await Promise.race([request(r), late]);
    } catch (error) {
      // A database of a higher version is another program's or a later page's: left alone.
      throw new Unusable(error && error.name === 'VersionError' ? 'foreign' : 'unavailable', error);
    } finally {
      clearTimeout(timer);
    }
    if (!db.objectStoreNames.contains(kStore)) {
      db.close();
      throw new Unusable('foreign', new Error('no store ' + kStore));
    }
    return db;
  }

  function Unusable(kind, cause) {
    this.kind = kind;
    this.message = String(cause && cause.message || cause);
  }
  Unusable.prototype.toString = function() { return this.message; };

  // Saving stops at the first failure, with a line for the page to show.
  function fail(error) {
    if (!self.problem) {
      self.problem = error instanceof Unusable && error.kind === 'foreign' ?
          "Scores and settings can't be kept: this browser holds other mipo data, left as it is." :
          "Scores and settings can't be kept in this browser: storage is unavailable.";
    }
    throw error;
  }

  // The score as the game reads its file: up to four bytes, little-endian, missing ones 0.
  function score(bytes) {
    let value = 0;
    for (let i = 0; i < 4 && bytes && i < bytes.length; i++) value |= bytes[i] << (8 * i);
    return value;
  }

  function same(a, b) {
    return a && b && a.length === b.length && a.every((byte, i) => byte === b[i]);
  }

  function localNames(FS) {
    const names = [];
    const add = (folder, prefix) => {
      let entries = [];
      try {
        entries = FS.readdir(folder);
      } catch {}
      for (const entry of entries) {
        if (kName.test(prefix + entry) || kOnline.test(prefix + entry)) names.push(prefix + entry);
      }
    };
    add(kFolder, '');
    add(kFolder + '/replays', 'replays/');
    add(kFolder + '/outbox', 'outbox/');
    return names;
  }

  // What storage holds, asked for as this script runs: opening storage takes a while, which
  // goes by beside the rest of the page's start instead of before the game's.
  async function read() {
    const db = await open();
    try {
      const store = db.transaction(kStore).objectStore(kStore);
      return await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    } finally {
      db.close();
    }
  }
  const stored = read();
  stored.catch(() => {});  // said by load, once it is asked for

  async function load(FS) {
    FS.mkdir(kFolder);
    FS.mkdir(kFolder + '/replays');
    FS.mkdir(kFolder + '/outbox');
    try {
      const [names, values] = await stored;
      names.forEach((name, i) => {
        if (typeof name !== 'string' || !(kName.test(name) || kOnline.test(name)) || !(values[i] instanceof Uint8Array))
          return;
        FS.writeFile(kFolder + '/' + name, values[i]);
        saved.set(name, values[i]);
      });
    } catch (error) {
      fail(error);
    }
  }

  async function save(FS) {
    if (self.problem || replaced) return;  // said once; the game plays on without saves
    try {
      const db = await open();
      try {
        if (!replaced) await write(db, FS);  // an import may have begun meanwhile
      } finally {
        db.close();
      }
    } catch (error) {
      fail(error);
    }
  }

  async function write(db, FS) {
    const transaction = db.transaction(kStore, 'readwrite');
    const store = transaction.objectStore(kStore);
    const done = new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    });
    const local = localNames(FS);
    // Another tab may have kept a higher score meanwhile: it stays with its best.replay, and this
    // tab takes both, so the best replay is always the high score's.
    let behind = false;
    if (local.includes(kScore)) {
      const stored = await request(store.get(kScore));
      if (stored instanceof Uint8Array && score(stored) > score(FS.readFile(kFolder + '/' + kScore))) {
        behind = true;
        FS.writeFile(kFolder + '/' + kScore, stored);
        saved.set(kScore, stored);
        const best = await request(store.get(kBest));
        if (best instanceof Uint8Array) {
          FS.writeFile(kFolder + '/' + kBest, best);
          saved.set(kBest, best);
        } else {
          try {
            FS.unlink(kFolder + '/' + kBest);
          } catch {}
        }
      }
    }
    // Tokens another tab kept meanwhile stay beside this tab's (this tab's win for one name),
    // and a run this tab sent or dropped leaves storage; another tab's queued runs stay.
    await mergeTokens(store, FS);
    for (const name of saved.keys()) {
      if (name.startsWith('outbox/') && !local.includes(name)) {
        store.delete(name);
        saved.delete(name);
      }
    }
    for (const name of local) {
      if (behind && (name === kScore || name === kBest)) continue;
      const bytes = FS.readFile(kFolder + '/' + name);
      if (name !== kScore && same(saved.get(name), bytes)) continue;
      store.put(bytes, name);
      saved.set(name, bytes);
    }
    const sessions = (await request(store.getAllKeys()))
        .filter((name) => typeof name === 'string' && name.startsWith('replays/')).sort();
    for (const name of sessions.slice(0, Math.max(0, sessions.length - kKept))) store.delete(name);
    await done;
    if (local.includes(kScore) && score(saved.get(kScore)) > 0) persist();
  }

  async function mergeTokens(store, FS) {
    const stored = await request(store.get(kTokens));
    if (!(stored instanceof Uint8Array)) return;
    let mine = new Uint8Array(0);
    try {
      mine = FS.readFile(kFolder + '/' + kTokens);
    } catch {}
    const lines = (bytes) => new TextDecoder().decode(bytes).split('\n').filter(Boolean);
    const key = (line) => line.slice(line.indexOf(' ') + 1);
    const have = new Set(lines(mine).map(key));
    const theirs = lines(stored).filter((line) => !have.has(key(line)));
    if (theirs.length === 0) return;
    const merged = new TextEncoder().encode(lines(mine).concat(theirs).join('\n') + '\n');
    FS.writeFile(kFolder + '/' + kTokens, merged);
  }

  // Once a best score exists, the browser is asked to keep the saves when it clears storage to
  // make room: once a page, never at start-up, and only where it can be asked. Whatever it
  // answers, the game plays as before.
  function persist() {
    const storage = navigator.storage;
    if (askedToPersist || !storage || typeof storage.persist !== 'function') return;
    askedToPersist = true;
    const already = typeof storage.persisted === 'function' ? storage.persisted() : Promise.resolve(false);
    already.then((kept) => kept || storage.persist())
        .catch((error) => console.warn('mipo: storage was not made to last: ' + error));
  }

  // Storage's saves replaced by `files` (name -> bytes) in one transaction, all or nothing:
  // everything the game writes goes, anything else stays. The tab saves nothing after it and is
  // to be reloaded, so the game reads them.
  async function replace(files) {
    if (self.problem) throw new Error(self.problem);
    replaced = true;
    let db;
    try {
      db = await open();
    } catch (error) {
      replaced = false;
      throw error;
    }
    try {
      const transaction = db.transaction(kStore, 'readwrite');
      const store = transaction.objectStore(kStore);
      const done = new Promise((resolve, reject) => {
        transaction.oncomplete = resolve;
        transaction.onerror = transaction.onabort = () => reject(transaction.error);
      });
      for (const name of await request(store.getAllKeys())) {
        if (typeof name === 'string' && kName.test(name)) store.delete(name);
      }
      for (const [name, bytes] of files) store.put(bytes, name);
      await done;
    } catch (error) {
      replaced = false;
      throw error;
    } finally {
      db.close();
    }
  }

  return self;
})();
