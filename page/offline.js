// The offline keeper's side in the page, fetched after the first frame: it
// serves the installer and later visits, not the game. The web app's manifest
// is added, and the offline worker (sw.js) registered.
'use strict';

const UNKEPT = {
  update: 'A new build of the game is on the server, but it could not be fetched whole: ' +
          'this build plays on.',
  first: 'The game could not be kept for offline play: it plays while the site can be reached.',
  lost: 'The site no longer keeps the game for offline play.',
  unchecked: 'The server\'s offline worker could not be read: this build plays on.',
};

// The offline worker (sw.js) keeps this build. A newer build, once kept whole,
// waits for the Update button (or for every page of this one to close); then
// the page loads again, all of it from the new build. Each worker that comes
// to control the page is told the page's build, so that the page gets that
// build's files from it. A worker that cannot be had is said in one line:
// where the site has none any more, the one kept lets the page go, and Update
// loads the site's build from the server.
(function keepOffline() {
  // The manifest (and the browser's look at the icons it names) only after the
  // first frame: it serves the installer, not the game.
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.appendChild(manifest);
  const workers = navigator.serviceWorker;
  if (!workers) return;
  const hadController = workers.controller !== null;
  const tell = () => {
    if (workers.controller) workers.controller.postMessage({build: document.body.dataset.build});
  };
  const unkept = (words) => {
    $('unkept').textContent = words;
    $('unkept').hidden = false;
  };
  let asked = false;
  tell();
  $('take-update').addEventListener('click', () => {
    asked = true;
    workers.getRegistration().then((registration) => {
      if (registration && registration.waiting) registration.waiting.postMessage('take over');
      else location.reload();  // taken over already, from another page, or let go
    }, () => location.reload());
  });
  // Kept already, the page looks for the site's worker itself (its look at a
  // visit fails unsaid): offline, nothing answers, and the kept build plays on.
  const failed = async (error) => {
    console.warn('The page is not kept for offline play:', error);
    if (!workers.controller) return unkept(UNKEPT.first);
    const answer = await fetch('sw.js', {cache: 'no-store'}).catch(() => null);
    if (!answer) return;
    if (answer.status !== 404 && answer.status !== 410) return unkept(UNKEPT.unchecked);
    const registration = await workers.getRegistration();
    if (registration) await registration.unregister();
    unkept(UNKEPT.lost);
    $('update').hidden = false;
  };
  workers.register('sw.js').then((registration) => {
    const ready = () => { $('update').hidden = false; $('unkept').hidden = true; };
    // A worker that ends before it was installed could not keep its build whole.
    const watch = (worker) => worker.addEventListener('statechange', () => {
      if (worker.state === 'installed' && workers.controller) ready();
      if (worker.state === 'redundant' && !worker.wasInstalled) {
        unkept(workers.controller ? UNKEPT.update : UNKEPT.first);
      }
      if (worker.state === 'installed') worker.wasInstalled = true;
    });
    if (registration.waiting && workers.controller) ready();
    if (registration.installing) watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
    if (workers.controller) registration.update().catch(failed);
  }, failed);
  workers.addEventListener('controllerchange', () => {
    if (asked) return location.reload();
    tell();
    if (hadController) $('update').hidden = false;
  });
})();
