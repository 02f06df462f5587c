//# allFunctionsCalledOnLoad
// The keys named as the player's keyboard layout labels them, where the browser says
// (navigator.keyboard.getLayoutMap, in Chromium): on AZERTY the jump key, where QWERTY has Z,
// reads "W". The keys still act by where they sit; only the names on the status line and the
// shell's screens change, and a settings file keeps the names by position. Loaded after page.js.
'use strict';
(() => {
  const keyboard = navigator.keyboard;
  if (!keyboard || typeof keyboard.getLayoutMap !== 'function') return;
  const started = new Promise((resolve) => {
    Module.postRun = [].concat(Module.postRun || [], resolve);
  });
  Promise.all([keyboard.getLayoutMap(), started]).then(([layout]) => {
    Module.mipo.layout = layout;
    Module._mipo_layout();
    Module._mipo_hint();
  }).catch((error) => console.warn('mipo: the keyboard layout is not known: ' + error));
})();
