// The game's save folder (/saves: the high score, the settings, best.replay, replays/) kept in
// IndexedDB in the desktop's formats (settings.ini is the text the desktop writes). Each save is one transaction, so two tabs never interleave: the last
// writer keeps the higher score, and the newest sessions of both are kept.
'use strict';
var MipoSaves = (() => {
  const kFolder = '/saves';
  const kStore = 'files';
  const kScore = 'deta.dat';
  const kKept = 20;  // sessions, as on the desktop
  // Only what the game writes there; anything else in storage is left alone and never read.
  const kName = /^(deta\.dat|settings\.ini|best\.replay|replays\/[0-9]{8}-[0-9]{6}Z?\.replay)$/;
  const saved = new Map();  // name -> what storage was last known to hold

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function open() {
    const r = indexedDB.open('mipo', 1);
    r.onupgradeneeded = () => r.result.createObjectStore(kStore);
    return request(r);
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
        if (kName.test(prefix + entry)) names.push(prefix + entry);
      }
    };
    add(kFolder, '');
    add(kFolder + '/replays', 'replays/');
    return names;
  }

  async function load(FS) {
    FS.mkdir(kFolder);
    FS.mkdir(kFolder + '/replays');
    const db = await open();
    const store = db.transaction(kStore).objectStore(kStore);
    const [names, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    names.forEach((name, i) => {
      if (typeof name !== 'string' || !kName.test(name) || !(values[i] instanceof Uint8Array)) return;
      FS.writeFile(kFolder + '/' + name, values[i]);
      saved.set(name, values[i]);
    });
    db.close();
  }

  async function save(FS) {
    const db = await open();
    const transaction = db.transaction(kStore, 'readwrite');
    const store = transaction.objectStore(kStore);
    const done = new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    });
    for (const name of localNames(FS)) {
      const bytes = FS.readFile(kFolder + '/' + name);
      if (name === kScore) {
        const stored = await request(store.get(kScore));
        // Another tab may have kept a higher score meanwhile: it stays, and this tab takes it.
        if (stored instanceof Uint8Array && score(stored) > score(bytes)) {
          FS.writeFile(kFolder + '/' + kScore, stored);
          saved.set(name, stored);
          continue;
        }
      } else if (same(saved.get(name), bytes)) {
        continue;
      }
      store.put(bytes, name);
      saved.set(name, bytes);
    }
    const sessions = (await request(store.getAllKeys()))
        .filter((name) => typeof name === 'string' && name.startsWith('replays/')).sort();
    for (const name of sessions.slice(0, Math.max(0, sessions.length - kKept))) store.delete(name);
    await done;
    db.close();
  }

  return {load, save, score};
})();
