// The touch screen's keyboard and mouse, loaded by the page on a device whose
// main pointer is coarse. A finger on the picture is the mouse: the pointer
// goes where it touches, and the left button is held while it stays. The pad
// beside or below the picture has the keys the programs read: the arrows, Esc,
// and a key for every "press a key". Each pad key is a key event as the
// keyboard gives it, so the host reads it through the same table, but for the
// arrows, which are the host's D-pad: a held arrow repeats by the rule of a
// game controller's D-pad, as a held key does on a desktop.
'use strict';

(function () {
  // [label, KeyboardEvent.key, KeyboardEvent.code, whether it repeats when held]
  const KEYS = [
    ['Esc', 'Escape', 'Escape', false], ['\u25b2', 'ArrowUp', 'ArrowUp', true],
    ['Key', ' ', 'Space', false], ['\u25c0', 'ArrowLeft', 'ArrowLeft', true],
    ['\u25bc', 'ArrowDown', 'ArrowDown', true], ['\u25b6', 'ArrowRight', 'ArrowRight', true],
  ];
  const TITLES = {Escape: 'Esc', Space: 'Space: the key the game waits for',
                  ArrowUp: 'Up', ArrowLeft: 'Left', ArrowDown: 'Down', ArrowRight: 'Right'};

  // The picture's canvas is whichever element has its id now: the host stands a 2D
  // canvas in for a WebGL one while its context is lost. Touches are taken on the
  // stage, which stays, from the canvas in it.
  const canvas = () => document.getElementById('screen');
  const stage = document.getElementById('stage');
  let pad = null;
  let held = null;  // the pad key held: {button, key, code, arrow, pointer}
  let finger = null;  // the touch that is the mouse

  function keyEvent(type, key, code, repeat) {
    window.dispatchEvent(new KeyboardEvent(type, {key, code, repeat, bubbles: true,
                                                  cancelable: true}));
  }

  // As on a keyboard, only the last key pressed repeats.
  function release() {
    if (!held) return;
    held.button.classList.remove('held');
    if (held.arrow) {
      Module.holdArrow(held.code, false);
    } else {
      keyEvent('keyup', held.key, held.code, false);
    }
    held = null;
  }

  function press(button, key, code, repeats, pointer) {
    release();
    button.classList.add('held');
    const arrow = repeats && typeof Module.holdArrow === 'function';
    if (arrow) {
      Module.holdArrow(code, true);
    } else {
      keyEvent('keydown', key, code, false);
    }
    held = {button, key, code, arrow, pointer};
  }

  function makePad() {
    pad = document.createElement('div');
    pad.id = 'pad';
    for (const [label, key, code, repeats] of KEYS) {
      const button = document.createElement('button');
      button.type = 'button';
      button.tabIndex = -1;
      button.textContent = label;
      button.title = TITLES[code];
      button.dataset.code = code;
      button.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        button.setPointerCapture(e.pointerId);
        press(button, key, code, repeats, e.pointerId);
      });
      button.addEventListener('lostpointercapture', (e) => {
        if (held && held.button === button && held.pointer === e.pointerId) release();
      });
      pad.appendChild(button);
    }
    // No touch on the pad becomes a scroll, a zoom, a click or a menu.
    for (const type of ['touchstart', 'touchmove', 'touchend', 'contextmenu']) {
      pad.addEventListener(type, (e) => e.preventDefault(), {passive: false});
    }
    document.getElementById('play').appendChild(pad);
  }

  // The finger's moves as the mouse's, into the host by the mouse's own events.
  function mouseEvent(type, touch) {
    canvas().dispatchEvent(new MouseEvent(type, {
      clientX: touch.clientX, clientY: touch.clientY, button: 0,
      buttons: type === 'mouseup' ? 0 : 1, bubbles: true, cancelable: true}));
  }

  const has = (touches) => Array.from(touches).some((t) => t.identifier === finger);

  function touched(e) {
    if (e.type === 'touchstart') {
      if (e.target !== canvas()) return;
      // A finger that went up on a canvas since replaced was not seen going up.
      if (finger !== null && !has(e.touches)) {
        mouseEvent('mouseup', e.changedTouches[0]);
        finger = null;
      }
    } else if (!has(e.changedTouches)) {
      return;
    }
    e.preventDefault();
    for (const touch of e.changedTouches) {
      if (e.type === 'touchstart' && finger === null) {
        finger = touch.identifier;
        mouseEvent('mousemove', touch);
        mouseEvent('mousedown', touch);
      } else if (touch.identifier === finger) {
        mouseEvent('mousemove', touch);
        if (e.type === 'touchend' || e.type === 'touchcancel') {
          mouseEvent('mouseup', touch);
          finger = null;
        }
      }
    }
  }

  function use(touch) {
    document.documentElement.classList.toggle('touch', touch);
    if (touch && !pad) makePad();
    if (pad) pad.hidden = !touch;
    if (!touch) release();
    window.dispatchEvent(new Event('resize'));  // the picture's box changed
  }

  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    stage.addEventListener(type, touched, {passive: false});
  }
  // The finger on the held key lifted wherever it is (the button may have lost it
  // on the way); a page that loses the focus, or is hidden, sees no finger lifted:
  // the key lets go.
  for (const type of ['pointerup', 'pointercancel']) {
    window.addEventListener(type, (e) => { if (held && held.pointer === e.pointerId) release(); },
                            true);
  }
  window.addEventListener('blur', release);
  document.addEventListener('visibilitychange', () => { if (document.hidden) release(); });
  const coarse = matchMedia('(pointer: coarse)');
  const styles = document.createElement('link');
  styles.rel = 'stylesheet';
  styles.href = 'pad.css';
  styles.addEventListener('load', () => {
    coarse.addEventListener('change', () => use(coarse.matches));
    use(coarse.matches);
  });
  document.head.appendChild(styles);
})();
