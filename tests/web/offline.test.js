// The page from a school server, then without it: served over https (a test
// certificate the browser is told to trust) or over http on 127.0.0.1 (a
// secure context too), its service worker installs and keeps the page; once
// the server has stopped, a reload still opens the page and a whole session
// runs (twenty right answers, a training set of ten, 3  FIN). Over plain
// http from a school server's name, the browser keeps nothing: no service
// worker, and without the server no page.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { launch, openDevice } = require('./support');
const { Pupil, row } = require('./pupil');
const { serve, testCertificate, browserArgs, HOST } = require('./serve');

const certificate = testCertificate();
let browser;
test.before(async () => { browser = await launch(browserArgs(certificate)); });
test.after(async () => { await browser.close(); });

const SERVERS = [
  ['https with a trusted test certificate', { certificate, host: HOST }],
  ['http on 127.0.0.1', {}],
];

for (const [what, options] of SERVERS) {
  test(`${what}: installed from the server, then a whole session with the server stopped`, async () => {
    const server = await serve(options);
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
        return { active: registration.active.state, scope: registration.scope, secure: isSecureContext,
                 kept: kept.map((r) => new URL(r.url).pathname).sort() };
      });
      assert.strictEqual(state.secure, true);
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
}

test('plain http from a school server: nothing is kept, and without the server no page', async () => {
  const server = await serve({ host: HOST });
  const { page, context } = await openDevice(browser, { viewport: { width: 1280, height: 800 } }, server.url);
  try {
    await new Pupil(page).await('title');
    await page.waitForTimeout(500);
    const state = await page.evaluate(() => ({ secure: isSecureContext, worker: 'serviceWorker' in navigator }));
    assert.deepStrictEqual(state, { secure: false, worker: false });
    await server.close();
    const reloaded = await page.reload().then(() => 'opened', (e) => String(e));
    assert.match(reloaded, /ERR_CONNECTION_REFUSED/);
  } finally {
    await context.close();
    await server.close();
  }
});
