// make bench: the page's figures. Its size, raw and gzipped, and the time
// from loading it to a complete main menu in headless chromium (the median
// of RUNS loads, each in a new tab).
import fs from 'node:fs';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const page_path = process.argv[2];
const runs = Number(process.argv[3] || 7);
const html = fs.readFileSync(page_path);
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const times = [];
for (let i = 0; i < runs; i++) {
  const tab = await browser.newPage();
  const start = Date.now();
  await tab.goto(`file://${page_path}`);
  await tab.evaluate(() => window.tnvedit.open('TNV_DATA.DAT', null));
  await tab.waitForFunction(() => {
    const cursor = window.tnvedit.cursor();
    return cursor.row === 9 && cursor.column === 33;
  }, {polling: 'raf'});
  times.push(Date.now() - start);
  await tab.close();
}
await browser.close();
times.sort((a, b) => a - b);
const kib = (bytes) => (bytes / 1024).toFixed(1);
console.log('| page: size of build/web/tnvedit.html (KiB) | ' + kib(html.length) + ' |');
console.log('| page: size gzipped (KiB) | ' + kib(zlib.gzipSync(html, {level: 9}).length) + ' |');
console.log(`| page: load to complete main menu in headless chromium (ms, median of ${runs}) | ` +
            times[Math.floor(runs / 2)] + ' |');
