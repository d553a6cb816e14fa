// The page from a school server, then without it: served over http on
// 127.0.0.1, its service worker installs and keeps the page; once the
// server has stopped, a reload still opens the page and a whole session
// runs (twenty right answers, a training set of ten, 3  FIN).
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { launch, openDevice } = require('./support');
const { Pupil, row } = require('./pupil');
const { serve } = require('./serve');

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => { await browser.close(); });

test('installed from the server, then a whole session with the server stopped', async () => {
  const server = await serve();
  const { page, context, errors } = await openDevice(browser, { viewport: { width: 1280, height: 800 } },
                                                     server.url);
  try {
    await new Pupil(page).await('title');
    // Installed and in charge of the page.
    const state = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r));
      const kept = await (await caches.open('orbeline')).keys();
      return { active: registration.active.state, scope: registration.scope,
               kept: kept.map((r) => new URL(r.url).pathname).sort() };
    });
    assert.strictEqual(state.active, 'activated');
    assert.strictEqual(state.scope, server.url.replace('orbeline.html', ''));
    assert.deepStrictEqual(state.kept, ['/orbeline-192.png', '/orbeline-512.png', '/orbeline.html',
                                        '/orbeline.webmanifest']);
    await server.close();
    const asked = server.paths.length;
    await page.reload();
    const pupil = new Pupil(page);
    await pupil.startUpTo('1');
    assert.strictEqual(server.paths.length, asked, 'nothing reached the stopped server');
    await pupil.signInNew('noe', 'CE1');
    await pupil.type('1');
    for (let trial = 1; trial <= 20; ++trial) {
      const t = await pupil.answerTrial(40, true);
      assert.strictEqual(t.judgedRight, true, `trial ${trial}`);
    }
    const results = await pupil.await('results');
    assert.strictEqual(row(results, 1), 'NOM:NOE');
    assert.deepStrictEqual(await pupil.trainOneSetThenLeave(), Array(10).fill(true), 'the training trials');
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
    await server.close();
  }
});
