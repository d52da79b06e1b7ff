// make bench: the page's figures. Its size, raw and gzipped; the time from
// loading it in a new tab to a complete main menu, and from tnvedit.open()
// in a loaded tab to a complete main menu (each the median of RUNS, in
// headless chromium); and the memory of a tab after 300 sessions (the JS
// heap after a collection, and the WebAssembly memories still alive).
import fs from 'node:fs';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';
import {runSessions, tabMemory} from './sessions.mjs';

const pagePath = process.argv[2];
const runs = Number(process.argv[3] || 7);
const SESSIONS = 300;
const html = fs.readFileSync(pagePath);
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const cdp = await browser.target().createCDPSession();
await cdp.send('Browser.setDownloadBehavior', {behavior: 'deny'});

const mainMenu = (tab) => tab.waitForFunction(() => {
  const cursor = window.tnvedit.cursor();
  return window.tnvedit.state() === 'editing' && cursor.row === 9 && cursor.column === 33;
}, {polling: 'raf'});
const median = (times) => times.sort((a, b) => a - b)[Math.floor(times.length / 2)];

const loads = [];
const opens = [];
for (let i = 0; i < runs; i++) {
  const tab = await browser.newPage();
  let start = Date.now();
  await tab.goto(`file://${pagePath}`);
  await tab.evaluate(() => window.tnvedit.open('TNV_DATA.DAT', null));
  await mainMenu(tab);
  loads.push(Date.now() - start);
  await tab.evaluate(() => window.tnvedit.open('TNV_DATA.DAT', null));
  await mainMenu(tab);
  start = Date.now();
  await tab.evaluate(() => window.tnvedit.open('TNV_DATA.DAT', null));
  await mainMenu(tab);
  opens.push(Date.now() - start);
  await tab.close();
}

const tab = await browser.newPage();
await tab.goto(`file://${pagePath}`);
await runSessions(tab, SESSIONS);
const memory = await tabMemory(tab);
await browser.close();

const kib = (bytes) => (bytes / 1024).toFixed(1);
console.log('| page: size of build/web/tnvedit.html, raw and gzipped (KiB) | ' +
            `${kib(html.length)}, ${kib(zlib.gzipSync(html, {level: 9}).length)} |`);
console.log(`| page: load in a new tab to complete main menu (ms, median of ${runs}) | ` +
            `${median(loads)} |`);
console.log(`| page: tnvedit.open() to complete main menu (ms, median of ${runs}) | ` +
            `${median(opens)} |`);
console.log(`| page: JS heap after ${SESSIONS} sessions in one tab, collected (KiB) | ` +
            `${kib(memory.heap)} |`);
console.log(`| page: WebAssembly memories alive after ${SESSIONS} sessions (count, KiB) | ` +
            `${memory.memories}, ${kib(memory.memoryBytes)} |`);
