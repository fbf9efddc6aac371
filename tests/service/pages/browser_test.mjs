// The pages as a person meets them, in Debian's Chromium: an invitation, choosing a password,
// signing in, setting today's count typed and drawn, the chart, the password change that ends
// the other sessions, signing out, the back button, and the lock after five wrong passwords.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Service, launchBrowser, outputPath, screenshotDir, submitForm, textOf } from './service.mjs';

const password = 'first-Pass-8';
const newPassword = 'second-Pass-9';
let service;
let browser;

before(async () => {
  service = await new Service().start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await service?.stop();
});

async function signIn(page, user, secret) {
  await page.goto(`${service.url}/`);
  await submitForm(page, { '#user': user, '#password': secret }, '登录');
}

// The bar of today: its label, and the value it shows once it has the keyboard focus.
async function todaysBar(page) {
  const label = await page.$eval('.bar.today', (bar) => bar.getAttribute('aria-label'));
  await page.$eval('.bar.today', (bar) => bar.focus());
  const value = await page.$eval('.bar.today .value', (text) => ({
    text: text.textContent,
    visibility: getComputedStyle(text).visibility,
  }));
  return { label, value };
}

test('an invitation, the home page, the password change and signing out', async () => {
  const link = service.command(['account', 'invite', 'li', '--days', '1']).trim();
  assert.match(link, /^\/join\/[A-Za-z0-9_-]{43}$/);

  const page = await browser.newPage();
  await page.goto(service.url + link);
  assert.match(await textOf(page), /帐号：li/);
  await submitForm(page, { '#new': password, '#again': password }, '创建帐号');
  assert.match(await textOf(page), /帐号已创建，请登录/);
  // The link is good once.
  await page.goto(service.url + link);
  assert.match(await textOf(page), /邀请链接无效、已用过或已过期/);

  await signIn(page, 'li', password);
  assert.match(await textOf(page), /今天还没有记录/);

  // A typed count: the page, the bar of today and its value on focus.
  await submitForm(page, { '#steps': '12345' }, '更新步数');
  assert.match(await textOf(page), /数据提交成功/);
  assert.match(await page.$eval('.count', (count) => count.textContent), /12345/);
  let bar = await todaysBar(page);
  assert.match(bar.label, /12345步$/);
  assert.deepEqual(bar.value, { text: '12345', visibility: 'visible' });
  assert.equal(await page.$$eval('.bar', (bars) => bars.length), 1);
  assert.match(await page.$eval('table', (table) => table.innerText), /12345/);

  // A drawn count, from a range given high to low.
  await submitForm(page, { '#low': '600', '#high': '500' }, '随机并更新');
  assert.match(await textOf(page), /数据提交成功/);
  bar = await todaysBar(page);
  const drawn = Number(bar.value.text);
  assert.ok(drawn >= 500 && drawn <= 600, `drawn ${drawn}`);
  assert.match(await page.$eval('.count', (count) => count.textContent), new RegExp(`${drawn}`));

  // The same checks as the API's.
  await page.$eval('#steps', (input) => input.removeAttribute('max'));
  await submitForm(page, { '#steps': '98801' }, '更新步数');
  assert.match(await textOf(page), /步数须为0到98800之间的整数/);

  // A year's view, then the screenshots of the month's.
  await page.goto(`${service.url}/?days=365`);
  assert.match(await textOf(page), /最近365天的步数/);
  await page.goto(`${service.url}/`);
  for (const [name, width, height] of [['phone', 360, 740], ['desktop', 1280, 800]]) {
    await page.setViewport({ width, height });
    await page.screenshot({ path: outputPath(screenshotDir, `pages-home-${name}.png`), fullPage: true });
  }

  // Another browser signed in as li is signed out by the password change.
  const elsewhere = await browser.createBrowserContext();
  const other = await elsewhere.newPage();
  await signIn(other, 'li', password);
  assert.match(await textOf(other), new RegExp(`${drawn}`));

  await page.goto(`${service.url}/password`);
  await submitForm(page, { '#current': password, '#new': newPassword, '#again': newPassword },
    '修改密码');
  assert.match(await textOf(page), /密码已修改/);
  await other.reload();
  assert.match(await textOf(other), /登录/);
  assert.doesNotMatch(await textOf(other), new RegExp(`${drawn}`));
  await elsewhere.close();

  // Signing out; the back button then shows no data.
  await submitForm(page, {}, '退出登录');
  assert.equal(await page.$('#password') !== null, true);
  await page.goBack();
  assert.doesNotMatch(await textOf(page), new RegExp(`${drawn}`));
  assert.equal(await page.$('.bar'), null);

  // The new password works, the old one does not.
  await signIn(page, 'li', password);
  assert.match(await textOf(page), /帐号或密码错误/);
  await signIn(page, 'li', newPassword);
  assert.match(await textOf(page), /今天的步数/);
  await page.close();
});

test('five wrong passwords lock the account for this address', async () => {
  service.command(['account', 'add', 'wang'], 'right-password\n');
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  for (let attempt = 1; attempt <= 5; ++attempt) {
    await signIn(page, 'wang', `guess-${attempt}`);
    assert.match(await textOf(page), /帐号或密码错误/, `attempt ${attempt}`);
  }
  await signIn(page, 'wang', 'right-password');
  assert.match(await textOf(page), /密码错误次数过多，请10分钟后再试/);
  assert.equal(await page.$eval('#user', (input) => input.value), 'wang');
  await context.close();
});
