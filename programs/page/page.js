//# allFunctionsCalledOnLoad
// The page around the game: the saves and the data files (loader.js fetches and decodes them)
// before the game starts, and WebAudio; the layout is layout.js's. Loaded after loader.js and
// before mipo.js, which finds everything
// here in Module.
'use strict';
var Module = (() => {
  const query = new URLSearchParams(location.search);
  // The scripted-test hooks (?keys=, ?speed=, ?every=, ?frames=) are the tests' alone: set by
  // them before this runs, never by a link.
  const testHooks = window.mipoTestHooks === true;
  const canvas = MipoLayout.picture;
  const context = canvas.getContext('2d', {alpha: false});
  const frame = context.createImageData(400, 300);
  const status = document.getElementById('status');
  // The desktop mixes at 44.1 kHz; the same rate puts the music's loop point on the same sample.
  // The context is made at the first gesture or sound asked for, not at the start it would
  // hold up: no sound plays before a gesture anyway. loader.js decodes the sounds meanwhile.
  const kRate = 44100;
  let audio = null;
  let master = null;
  let muted = false;
  function sound() {
    if (audio === null) {
      audio = new AudioContext({sampleRate: kRate});
      master = audio.createGain();
      master.gain.value = muted ? 0 : 1;
      master.connect(audio.destination);
    }
    return audio;
  }
  const kRamp = 0.005;  // a stop over 5 ms, as on the desktop
  const kMusicVolume = 100 / 128;
  let kStatus = status.textContent;  // the hint; keys.js may name its keys anew
  // The status line: what the page has to say, what stays said (a bad link), then why nothing
  // is saved if it is not.
  let said = kStatus;
  let lasting = '';
  function say(text) {
    said = text;
    status.textContent = [said, lasting, MipoSaves.problem].filter(Boolean).join('\n');
  }
  // Session storage is denied in some frames (a portal's iframe, third-party storage blocked).
  function session(use) {
    try {
      return use(window.sessionStorage);
    } catch {
      return null;
    }
  }

  const mipo = {
    pictures: {}, sounds: {}, captures: {}, keysText: undefined, done: false, effectNode: null,
    musicNode: null,
    // The page makes it by playing or at a gesture; made first by any other reader (a test), it
    // is held until a gesture, as the browser would hold it.
    get audio() {
      if (audio === null) sound().suspend();
      return audio;
    },
    // The frame's bytes as the canvas takes them (R, G, B, A: the kit's, page.cpp).
    show(bytes) {
      frame.data.set(bytes);
      context.putImageData(frame, 0, 0);
      MipoLayout.present();
    },
    // The picture as shown, for the tests.
    capture(number) { mipo.captures[number] = context.getImageData(0, 0, 400, 300).data; },
    resumeAudio() { if (sound().state !== 'running' && !document.hidden) audio.resume(); },
    stopNode(node) {
      if (!node) return;
      const at = sound().currentTime;
      node.gain.gain.setValueAtTime(node.gain.gain.value, at);
      node.gain.gain.linearRampToValueAtTime(0, at + kRamp);
      node.source.stop(at + kRamp);
    },
    play(name, volume, loopMs) {
      const buffer = mipo.sounds[name];
      if (!buffer) return null;
      const source = sound().createBufferSource();
      const gain = audio.createGain();
      source.buffer = buffer;
      gain.gain.value = volume;
      if (loopMs !== undefined) {
        source.loop = true;
        source.loopStart = loopMs / 1000;
        source.loopEnd = buffer.duration;
      }
      source.connect(gain).connect(master);
      source.start();
      return {source, gain};
    },
    effectsPlayed: [],
    effect(name) {
      mipo.effectsPlayed.push(name);
      mipo.stopNode(mipo.effectNode);
      mipo.effectNode = mipo.play(name, 1);
    },
    music(name, loopMs, on) {
      mipo.stopNode(mipo.musicNode);
      mipo.musicNode = on ? mipo.play(name, kMusicVolume, loopMs) : null;
    },
    mute(on) {
      muted = on;
      if (master) master.gain.value = muted ? 0 : 1;
      document.getElementById('mute').textContent = muted ? 'Sound on' : 'Mute';
    },
    // The touch buttons' size, as the settings give it: 0 small, 1 medium, 2 large.
    touchButtons: MipoLayout.touchButtons,
    // Fill the screen: the picture as large as fits, not only whole multiples.
    fill: MipoLayout.fill,
    // The hint in the keys the player bound (the game's), shown at once if it is showing.
    hint(text) {
      if (said === kStatus) say(text);
      kStatus = text;
    },
    // A line beside the picture ("F1: controls" on a first start); empty takes it away.
    note(text) {
      say(text || kStatus);
    },
    // A line that stays under the others.
    tell(text) {
      lasting = text;
      say(said);
    },
    say,
    ended(verdict) {
      mipo.done = true;
      mipo.verdict = verdict;
      say(verdict || 'Thanks for playing. Reload the page to play again.');
    },
    // The saves folder into the browser's storage, in the background.
    save() {
      return MipoSaves.save(FS).catch((error) => {
        console.warn('mipo: the saves could not be kept: ' + error);
        say(said);
      });
    },
  };

  // The saves from the browser's storage; a replay the player chose to watch; the data files
  // (loader.js has them on the way, decoded by the browser as they arrive).
  async function load() {
    await MipoLoader.running;  // storage is read meanwhile (saves.js)
    await MipoSaves.load(FS).catch((error) => {
      console.warn('mipo: the saves could not be read: ' + error);
      say(said);
    });
    const watch = session((s) => s.getItem('mipo-watch'));
    if (watch !== null) {
      session((s) => s.removeItem('mipo-watch'));
      FS.writeFile('/watch.replay', Uint8Array.from(atob(watch), (c) => c.charCodeAt(0)));
      mipo.watching = true;
    } else if (query.get('replay')) {
      // A "watch" link of a high-score board: the replay from the server that serves this page,
      // never from elsewhere.
      const from = new URL(query.get('replay'), location.href);
      const response = from.origin === location.origin ? await fetch(from) : null;
      if (response && response.ok) {
        FS.writeFile('/watch.replay', new Uint8Array(await response.arrayBuffer()));
        mipo.watching = true;
      } else {
        say('That replay could not be fetched from this site.');
      }
    }
    await MipoLoader.files(FS);
    const keys = query.get('keys');
    if (keys && testHooks) mipo.keysText = await (await fetch(keys)).text();
  }

  function download(file, name) {
    let bytes;
    try {
      bytes = FS.readFile(file);
    } catch {
      say('No such replay yet: play a run first.');
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  document.getElementById('best').onclick = () => download('/saves/best.replay', 'best.replay');
  document.getElementById('last').onclick = () => {
    let names = [];
    try {
      names = FS.readdir('/saves/replays').filter((n) => n.endsWith('.replay')).sort();
    } catch {}
    const last = names.length ? names[names.length - 1] : 'none';
    download('/saves/replays/' + last, last);
  };
  // A chosen replay is watched from a fresh start of the page.
  document.getElementById('watch').onclick = () => document.getElementById('open').click();
  document.getElementById('open').onchange = async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    if (file.size > 4 << 20) {
      say('That file is too large to be a replay.');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    // The page starts afresh to watch it, and the bytes wait in session storage meanwhile.
    if (session((s) => (s.setItem('mipo-watch', btoa(text)), true))) {
      location.reload();
    } else {
      say("A replay can't be watched here: this browser gives the page no storage.");
    }
  };
  document.getElementById('mute').onclick = () => {
    mipo.resumeAudio();
    // Before the game runs (still loading, or it failed to) there is no game to mute.
    if (Module.calledRun) Module._mipo_toggle_mute();
  };

  // The site kept for playing offline (sw.js), where the browser can: a page opened from a file
  // or a worker that fails to register plays on all the same.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((error) => {
        console.warn('mipo: the page will not play offline: ' + error);
      });
    });
  }

  // Embedded in another site's page, or opened without the focus, the keys go elsewhere until
  // the player clicks into the game: the picture says so. The click takes the focus and starts
  // the sound.
  const cover = document.getElementById('cover');
  function uncover() {
    cover.hidden = true;
    mipo.resumeAudio();
  }
  cover.hidden = window.top === window && document.hasFocus();
  cover.addEventListener('click', () => {
    window.focus();
    document.getElementById('screen').focus({preventScroll: true});
    uncover();
  });
  // A key that reaches the page shows it has the keys already: the cover only goes.
  window.addEventListener('keydown', () => cover.hidden || uncover(), true);

  // A hidden tab holds the game still (the kit's), and its sound too: the clock of the sound
  // stops, so the music goes on from where it was when the tab shows again.
  let hiddenStopped = false;
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && audio && audio.state === 'running') {
      hiddenStopped = true;
      audio.suspend();
    } else if (!document.hidden && hiddenStopped) {
      hiddenStopped = false;
      audio.resume();
    }
  });

  return {
    canvas, mipo,
    // As soon as mipo.js has made the file system, while the wasm is still compiling.
    preInit: [() => {
      addRunDependency('mipo-data');
      load().then(() => {
        performance.mark('mipo-data-ready');
        removeRunDependency('mipo-data');
      }, (error) => {
        say('The game could not load its data: ' + error.message);
      });
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
MipoLoader.attach(Module);
