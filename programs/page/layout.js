//# allFunctionsCalledOnLoad
// The page's layout: the picture as large as the window lets it be, the touch buttons, the
// fullscreen button and a phone's hints. Loaded before page.js, which draws each of the game's
// frames into MipoLayout.picture and then calls present().
//
// The picture is the desktop's: the largest whole multiple of 400 x 300 that fits in device
// pixels, or, filling (the player's setting, and always on a touch screen), the largest size of
// its shape, drawn as the desktop draws it: a whole multiple up with hard pixels onto the shown
// canvas, then one smooth step down to the size that fits, which the browser does.
//
// A touch screen is one whose main pointer is coarse (a finger), or any screen once it has been
// touched: the buttons are laid out from the start, under the picture in portrait and on either
// side of it in landscape, and a finger on the picture holds Jump.
'use strict';
var MipoLayout = (() => {
  const body = document.body;
  const shown = document.getElementById('screen');
  const view = shown.getContext('2d', {alpha: false});
  const stage = document.getElementById('stage');
  const touch = document.getElementById('touch');
  const sides = [document.getElementById('touch-left'), document.getElementById('touch-right')];
  const hint = document.getElementById('hint');
  // The game's picture, as the game drew it, whatever the size shown.
  const picture = document.createElement('canvas');
  picture.width = 400;
  picture.height = 300;

  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : {matches: false};
  let touched = false;
  let fillChosen = false;
  const touchScreen = () => coarse.matches || touched;
  // A phone rather than a tablet: upright, its picture is far smaller than turned.
  const phone = () => Math.min(screen.width, screen.height) < 600;

  // Nothing to show before the game's first frame: a canvas resized before it stays black.
  let drawn = false;
  function present() {
    drawn = true;
    view.imageSmoothingEnabled = false;
    view.drawImage(picture, 0, 0, shown.width, shown.height);
  }

  function fit() {
    const onTouch = touchScreen();
    // The layout viewport: a phone's inner size follows a pinch, and grows with a page wider than
    // the screen, which a picture sized from it would then be.
    const windowW = document.documentElement.clientWidth || window.innerWidth;
    const windowH = document.documentElement.clientHeight || window.innerHeight;
    const portrait = windowH >= windowW;
    body.classList.toggle('touch', onTouch);
    body.classList.toggle('portrait', onTouch && portrait);
    body.classList.toggle('landscape', onTouch && !portrait);
    touch.hidden = !onTouch;
    hint.hidden = !(onTouch && portrait && phone());
    // The room the picture has: the window, less the buttons at its sides in landscape, less
    // whatever else the page shows above or below it otherwise.
    let roomW = windowW;
    let roomH = windowH;
    if (onTouch && !portrait) {
      roomW -= 2 * Math.max(sides[0].offsetWidth, sides[1].offsetWidth);
    } else {
      for (const child of body.children) {
        if (child !== stage) roomH -= child.offsetHeight;
      }
    }
    const ratio = window.devicePixelRatio || 1;
    const fitW = Math.max(1, Math.floor(roomW * ratio));
    const fitH = Math.max(1, Math.floor(roomH * ratio));
    let width, height, upscale;
    if (fillChosen || onTouch) {
      // The side that runs out first sets the size, as on the desktop.
      width = fitW;
      height = Math.floor(fitW * 300 / 400);
      if (fitW * 300 > fitH * 400) {
        height = fitH;
        width = Math.floor(fitH * 400 / 300);
      }
      upscale = Math.max(Math.ceil(width / 400), Math.ceil(height / 300), 1);
    } else {
      upscale = Math.max(1, Math.floor(Math.min(fitW / 400, fitH / 300)));
      width = 400 * upscale;
      height = 300 * upscale;
    }
    shown.classList.toggle('smooth', width !== 400 * upscale);
    shown.style.width = width / ratio + 'px';
    shown.style.height = height / ratio + 'px';
    if (shown.width !== 400 * upscale || shown.height !== 300 * upscale) {
      shown.width = 400 * upscale;
      shown.height = 300 * upscale;
      if (drawn) present();
    }
  }

  // The touch buttons, and a finger on the picture, hold the game's keys (the key bits of
  // Module._mipo_touch) while down. A key two fingers hold goes when the last lets go.
  const holding = new Map();  // pointer id: key
  // The game's exports throw until its wasm runs (still loading, or failed to load).
  const ready = () => typeof Module === 'object' && Module.calledRun === true;
  function hold(event, key) {
    event.preventDefault();
    if (!ready()) return;
    Module.mipo.resumeAudio();
    holding.set(event.pointerId, key);
    Module._mipo_touch(key, 1);
  }
  function letGo(event) {
    const key = holding.get(event.pointerId);
    if (key === undefined) return;
    holding.delete(event.pointerId);
    if (![...holding.values()].includes(key) && ready()) Module._mipo_touch(key, 0);
  }
  function holds(element, key) {
    element.addEventListener('pointerdown', (event) => hold(event, key));
    for (const end of ['pointerup', 'pointercancel', 'pointerleave']) {
      element.addEventListener(end, letGo);
    }
  }
  // The kit lets every key go when the page loses the focus or hides, and so do the fingers,
  // whose ends may never come.
  window.addEventListener('blur', () => holding.clear());
  document.addEventListener('visibilitychange', () => document.hidden && holding.clear());
  for (const button of touch.querySelectorAll('button[data-key]')) {
    holds(button, Number(button.dataset.key));
  }
  // Jump's key; a mouse on the picture is left alone, as on the desktop.
  shown.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') hold(event, 2);
  });
  for (const end of ['pointerup', 'pointercancel', 'pointerleave']) {
    shown.addEventListener(end, letGo);
  }
  document.getElementById('touch-pause').addEventListener('pointerdown', (event) => {
    event.preventDefault();
    if (!ready()) return;
    Module.mipo.resumeAudio();
    Module._mipo_pause();
  });

  // Fullscreen where the page may have it; where it may not (an iPhone), the one way there.
  const root = document.documentElement;
  const fullscreen = document.getElementById('fullscreen');
  const canFullscreen = typeof root.requestFullscreen === 'function';
  const ios = /iPhone|iPad|iPod/.test(navigator.userAgent);
  const standalone = navigator.standalone === true ||
      (window.matchMedia && window.matchMedia('(display-mode: standalone)').matches);
  fullscreen.hidden = !canFullscreen;
  document.getElementById('advice').hidden =
      canFullscreen || standalone || !(ios || touchScreen());
  fullscreen.onclick = () => {
    if (typeof Module === 'object') Module.mipo.resumeAudio();
    const asked = document.fullscreenElement ? document.exitFullscreen() : root.requestFullscreen();
    if (asked) asked.catch(() => {});
  };

  // A screen touched is a touch screen from then on (a laptop's, say): its first touch shows the
  // buttons.
  window.addEventListener('touchstart', () => {
    if (touched) return;
    touched = true;
    fit();
  }, {passive: true});
  if (coarse.addEventListener) coarse.addEventListener('change', fit);
  window.addEventListener('resize', fit);
  // A status line that grows or a button bar that wraps takes room from the picture. Its first
  // call, once the browser lays the page out before its first paint, is the first fit: one now
  // would have the page laid out while its scripts are still running, on the start's way.
  if (window.ResizeObserver) {
    const watcher = new ResizeObserver(() => fit());
    for (const child of body.children) {
      if (child !== stage) watcher.observe(child);
    }
  } else {
    fit();
  }

  return {
    picture, present,
    // The touch buttons' size, as the settings give it: 0 small, 1 medium, 2 large.
    // Each fits again only when it changes something: the game tells them at its start.
    touchButtons(size) {
      const small = size === 0;
      const large = size === 2;
      if (touch.classList.contains('small') === small &&
          touch.classList.contains('large') === large) {
        return;
      }
      touch.classList.toggle('small', small);
      touch.classList.toggle('large', large);
      fit();
    },
    // The player's "fill the screen"; a touch screen fills either way.
    fill(on) {
      if (fillChosen === on) return;
      fillChosen = on;
      fit();
    },
  };
})();
