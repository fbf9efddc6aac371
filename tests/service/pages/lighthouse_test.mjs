// Lighthouse on the signed-in home page, in Debian's Chromium with no network: accessibility,
// best practices and performance. The first two are whole audits of what the page is and must
// be perfect; performance is simulated from timings of this busy machine, so it is reported.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import lighthouse from 'lighthouse';

import { Service, launchBrowser, outputPath, reportDir, submitForm } from './service.mjs';

let service;
let browser;

before(async () => {
  service = await new Service().start();
  service.command(['account', 'add', 'li'], 'lighthouse-8\n');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await service?.stop();
});

test('the signed-in home page scores', async () => {
  const page = await browser.newPage();
  await page.goto(`${service.url}/`);
  await submitForm(page, { '#user': 'li', '#password': 'lighthouse-8' }, '登录');
  await submitForm(page, { '#steps': '8642' }, '更新步数');

  const result = await lighthouse(`${service.url}/`, {
    output: ['json', 'html'],
    logLevel: 'error',
    onlyCategories: ['accessibility', 'best-practices', 'performance'],
    // Keeps the session cookie: the page measured is the signed-in one.
    disableStorageReset: true,
  }, undefined, page);
  const { lhr } = result;
  writeFileSync(outputPath(reportDir, 'home.report.json'), result.report[0]);
  writeFileSync(outputPath(reportDir, 'home.report.html'), result.report[1]);
  assert.equal(lhr.finalDisplayedUrl, `${service.url}/`);

  const scores = Object.fromEntries(
    Object.entries(lhr.categories).map(([name, category]) => [name, Math.round(category.score * 100)]));
  console.log(`lighthouse scores: accessibility ${scores.accessibility}, best-practices ` +
    `${scores['best-practices']}, performance ${scores.performance}`);
  const failed = Object.values(lhr.audits)
    .filter((audit) => audit.score !== null && audit.score < 1 && audit.scoreDisplayMode === 'binary')
    .map((audit) => audit.id);
  assert.equal(scores.accessibility, 100, `failed audits: ${failed}`);
  assert.equal(scores['best-practices'], 100, `failed audits: ${failed}`);
});
