// What the page tests share: a real step-service on a free loopback port with a fresh store in
// a throw-away folder, its command line, and Debian's Chromium driven over the DevTools
// protocol, trusting the test authority's server key and nothing else.
import { execFileSync, spawn } from 'node:child_process';
import { createHash, X509Certificate } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const bin = process.env.STEP_SERVICE_BIN;
const tlsDir = process.env.TEST_TLS_DIR;
export const screenshotDir = process.env.SCREENSHOT_DIR;
export const reportDir = process.env.REPORT_DIR;

export class Service {
  constructor() {
    this.dir = mkdtempSync(path.join(tmpdir(), 'step-pages-'));
    this.db = path.join(this.dir, 'steps.db');
    this.log = '';
  }

  // Runs a step-service command on the store; its standard output.
  command(args, input = '') {
    return execFileSync(bin, [...args, '--db', this.db], { input, encoding: 'utf8' });
  }

  async start() {
    const portFile = path.join(this.dir, 'port');
    this.process = spawn(bin, ['serve', '--listen', '127.0.0.1:0', '--cert',
      path.join(tlsDir, 'server.pem'), '--key', path.join(tlsDir, 'server.key'),
      '--db', this.db, '--port-file', portFile], { stdio: ['ignore', 'ignore', 'pipe'] });
    this.process.stderr.setEncoding('utf8');
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no start:\n${this.log}`)), 15000);
      this.process.stderr.on('data', (text) => {
        this.log += text;
        const listening = this.log.match(/listening on 127\.0\.0\.1:(\d+)/);
        if (listening) {
          clearTimeout(timer);
          this.url = `https://127.0.0.1:${listening[1]}`;
          resolve();
        }
      });
      this.process.on('exit', () => reject(new Error(`exited:\n${this.log}`)));
    });
    return this;
  }

  async stop() {
    if (this.process && this.process.exitCode === null) {
      const exited = new Promise((resolve) => this.process.on('exit', resolve));
      this.process.kill('SIGTERM');
      await exited;
    }
    rmSync(this.dir, { recursive: true, force: true });
  }
}

// The base64 SHA-256 of the server certificate's public key, as Chromium's
// --ignore-certificate-errors-spki-list takes it: only this key is trusted beyond the system's.
function serverKeyHash() {
  const certificate = new X509Certificate(readFileSync(path.join(tlsDir, 'server.pem')));
  const spki = certificate.publicKey.export({ type: 'spki', format: 'der' });
  return createHash('sha256').update(spki).digest('base64');
}

// Chromium headless with a new empty profile and home in a throw-away folder; this machine has
// no network, so nothing in the background may try to reach one.
export async function launchBrowser() {
  const home = mkdtempSync(path.join(tmpdir(), 'step-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROME_PATH || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(home, 'profile'),
    env: { ...process.env, HOME: home },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--ignore-certificate-errors-spki-list=${serverKeyHash()}`],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(home, { recursive: true, force: true });
  };
  return browser;
}

// Where screenshots and reports go (made on first use).
export function outputPath(dir, name) {
  mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

// Fills the fields of the form that holds `button` (by its text) and submits it; resolves once
// the next page has loaded.
export async function submitForm(page, fields, buttonText) {
  for (const [selector, value] of Object.entries(fields)) {
    await page.$eval(selector, (input) => { input.value = ''; });
    await page.type(selector, value);
  }
  const [button] = await page.$$(`xpath/.//button[normalize-space()="${buttonText}"]`);
  if (!button) throw new Error(`no button ${buttonText} on ${page.url()}`);
  await Promise.all([page.waitForNavigation(), button.click()]);
}

// The page's visible text.
export function textOf(page) {
  return page.$eval('body', (body) => body.innerText);
}
