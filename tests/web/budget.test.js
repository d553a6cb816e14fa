// The poll budgets the page works out equal the native program's, bit for
// bit: the same table printed by the same source, built both ways.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { buildDir, launch } = require('./support');

test('the budget table in the browser equals the native one', async () => {
  const nativeTool = process.env.ORBELINE_BUDGET_TABLE;
  assert.ok(nativeTool, 'ORBELINE_BUDGET_TABLE names the native table printer');
  const native = execFileSync(nativeTool, { encoding: 'utf8' }).trim().split('\n');
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const lines = [];
    page.on('console', (m) => { if (m.type() === 'log') lines.push(m.text()); });
    await page.goto('file://' + path.join(buildDir, 'budget_table.html'));
    // Printed lines arrive as console messages; a busy machine of two cores
    // may take half a minute to hand them all on.
    const until = Date.now() + 120000;
    while (lines.length < native.length && Date.now() < until) await page.waitForTimeout(20);
    assert.strictEqual(native.length, 642);
    assert.deepStrictEqual(lines, native);
  } finally {
    await browser.close();
  }
});
