// The browser page end to end in the system's chromium (puppeteer-core,
// pinned in package.json; no browser is downloaded), beside the editor run
// natively on the same keys (native_session). The page is served from this
// machine's loopback only where the File System Access API needs an origin;
// every other test opens it from disk. No test may see a request leave.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const PAGE = process.env.TNVEDIT_PAGE;
const NATIVE = process.env.NATIVE_SESSION;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const RECORD = 93;
const FILE_SIZE = 93 * RECORD;

let browser;
let server;
let origin;
const requestsOut = [];  // every request that left the machine's own files
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'tnvedit-downloads-'));

before(async () => {
  assert.ok(PAGE && fs.existsSync(PAGE), `no page at ${PAGE}: make web first`);
  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  const html = fs.readFileSync(PAGE);
  server = http.createServer((request, response) => {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    response.end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}/`;
});

after(async () => {
  await browser?.close();
  server?.close();
  assert.deepEqual(requestsOut, [], 'the page made no request');
});

// A new tab with the page, from disk or (with `served`) from the loopback.
async function openPage({served = false} = {}) {
  const page = await browser.newPage();
  page.on('request', (request) => {
    const url = request.url();
    const own = url.startsWith('file:') || url.startsWith('data:') || url.startsWith('blob:') ||
        (served && url === origin);
    if (!own) requestsOut.push(url);
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(served ? origin : `file://${PAGE}`);
  return page;
}

// Waits until the editor waits for a key with the cursor at (row, column).
async function waitForCursor(page, row, column) {
  await page.waitForFunction((r, c) => {
    const cursor = window.tnvedit.cursor();
    return window.tnvedit.state() === 'editing' && cursor.row === r && cursor.column === c;
  }, {timeout: 10000}, row, column);
}

async function waitForState(page, state) {
  await page.waitForFunction((s) => window.tnvedit.state() === s, {timeout: 10000}, state);
}

// Runs the native editor on `bytes` (null: no file) with the PC codes of
// `keys`; answers its last screen, its saved file (or null) and its output.
function runNative(bytes, codes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tnvedit-native-'));
  if (bytes) fs.writeFileSync(path.join(dir, 'TNV_DATA.DAT'), bytes);
  const output = execFileSync(NATIVE, ['TNV_DATA.DAT', 'screen', ...codes.map(String)],
                              {cwd: dir, encoding: 'utf8'});
  const screen = new Uint8Array(fs.readFileSync(path.join(dir, 'screen')));
  const saved = output.startsWith('ended 0') ?
      new Uint8Array(fs.readFileSync(path.join(dir, 'TNV_DATA.DAT'))) : null;
  fs.rmSync(dir, {recursive: true});
  return {screen, saved, output};
}

// The keys of a session, each a string to type or a named key: as the page
// gets them (real key events) and as the PC's codes for the native run.
const NAMED = {Enter: 13, Space: 32, Backspace: 8};
function codesOf(keys) {
  return keys.flatMap((key) => (key in NAMED ? [NAMED[key]] : [...key].map((c) => c.charCodeAt(0))));
}
async function typeKeys(page, keys) {
  for (const key of keys) {
    if (key in NAMED) await page.keyboard.press(key);
    else await page.keyboard.type(key);
  }
}

// A data file with a title and an entry, so that a session starts from
// something other than the defaults.
function sampleFile() {
  const bytes = new Uint8Array(FILE_SIZE);
  bytes.set([4, 0, 3, 0, 14, 0, 15, 0, 2, 0], 0);
  const title = 'Old title of the menu';
  bytes[RECORD] = title.length;
  bytes.set([...title].map((c) => c.charCodeAt(0)), RECORD + 1);
  bytes.set([2, 0, 1, 0], 2 * RECORD);
  const entry = 3 * RECORD + 4 * RECORD;  // entry 5
  bytes[entry] = 6;
  bytes.set([...'Editor'].map((c) => c.charCodeAt(0)), entry + 1);
  return bytes;
}

function waitForDownload(name) {
  const file = path.join(downloads, name);
  const deadline = Date.now() + 10000;
  return new Promise((resolve, reject) => {
    const look = () => {
      if (fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`)) {
        resolve(new Uint8Array(fs.readFileSync(file)));
      } else if (Date.now() > deadline) {
        reject(new Error(`no download ${name}`));
      } else {
        setTimeout(look, 50);
      }
    };
    look();
  });
}

test('the main menu of a new file is the native editor\'s screen, cell for cell', async () => {
  const page = await openPage();
  await page.evaluate(() => window.tnvedit.open('TNV_DATA.DAT', null));
  await waitForCursor(page, 9, 33);
  const cells = new Uint8Array(await page.evaluate(() => Array.from(window.tnvedit.cells())));
  assert.deepEqual(cells, runNative(null, []).screen);
  assert.deepEqual(await page.evaluate(() => window.tnvedit.cursor()),
                   {row: 9, column: 33, shape: 'underline'});
  const text = await page.$eval('#text-copy', (element) => element.textContent);
  assert.match(text, /Tarnavo Menus -- Data File Editor/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a session of keys saves the bytes the native editor saves for them', async () => {
  const keys = [
    '1', 'Enter', '5', 'Enter', 'Word Perfect', 'Enter', 'C:\\WP', 'Enter', 'WP.EXE', 'Enter',
    '0', 'Enter',
    '2', 'Enter', '2', 'Enter', 'New title', 'Backspace', 'Enter',
    '1', 'Enter', 'Space', 'Space', 'Enter', 'Enter', 'Space', 'Enter', 'Enter', 'Enter',
    '4', 'Enter', '3', 'Enter', '5', 'Enter', '3', 'Enter',
  ];
  const native = runNative(sampleFile(), codesOf(keys));
  assert.match(native.output, /^ended 0/);
  const page = await openPage();
  await page.evaluate((bytes) => window.tnvedit.open('TNV_DATA.DAT', bytes),
                      Array.from(sampleFile()));
  await waitForCursor(page, 9, 33);
  await typeKeys(page, keys);
  await waitForState(page, 'ended');
  const saved = new Uint8Array(await page.evaluate(() => Array.from(window.tnvedit.saved())));
  assert.equal(saved.length, FILE_SIZE);
  assert.deepEqual(saved, native.saved);
  assert.deepEqual(await waitForDownload('TNV_DATA.DAT'), native.saved);
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));
  await page.close();
});

// The code page menu beside the screen: its choice goes to the program as
// --codepage and is kept in the page's storage. In 866 entry 5's Cyrillic
// description is drawn in Terminus' 866 font (a screenshot in the test's
// output), not in 437's, and a Cyrillic letter typed is saved as 866's byte.
test('in code page 866 a Cyrillic menu is shown and a Cyrillic letter typed', async (t) => {
  const bytes = sampleFile();
  const entry = 3 * RECORD + 4 * RECORD;  // entry 5
  bytes[entry] = 4;
  bytes.set([0x8C, 0xA5, 0xAD, 0xEE], entry + 1);  // "Меню" in 866
  // A page in `codePage` at entry 5, and the pixels of its old description.
  const atEntry = async (codePage) => {
    const page = await openPage();
    await page.select('#code-page', codePage);
    await page.evaluate((file) => window.tnvedit.open('TNV_DATA.DAT', file), Array.from(bytes));
    await waitForCursor(page, 9, 33);
    await typeKeys(page, ['1', 'Enter']);
    await waitForCursor(page, 8, 38);
    await typeKeys(page, ['5', 'Enter']);
    await waitForCursor(page, 11, 38);
    const pixels = await page.evaluate(() => Array.from(document.getElementById('screen')
        .getContext('2d').getImageData(37 * 8, 11 * 16, 4 * 8, 16).data));
    return {page, pixels};
  };
  const latin = await atEntry('437');
  await latin.page.close();
  // 857 has no font of its own: its EEh (the soft hyphen, 437's ε) is drawn
  // from the Unicode font.
  const turkish = await atEntry('857');
  // The pixels of the description's nth cell (0 to 3).
  const cell = (pixels, n) => Array.from({length: 16}, (_, y) =>
    pixels.slice((y * 32 + n * 8) * 4, (y * 32 + n * 8 + 8) * 4)).flat();
  assert.deepEqual([0, 1, 2].map((n) => cell(turkish.pixels, n)),
                   [0, 1, 2].map((n) => cell(latin.pixels, n)));
  assert.notDeepEqual(cell(turkish.pixels, 3), cell(latin.pixels, 3));
  await turkish.page.close();
  const {page, pixels} = await atEntry('866');
  assert.notDeepEqual(pixels, latin.pixels);
  assert.match(await page.$eval('#text-copy', (element) => element.textContent), /Меню/);
  assert.equal(await page.$eval('#code-page', (element) => element.disabled), true);
  const shot = path.join(process.env.TNV_SCREENSHOT_DIR || os.tmpdir(), 'tnvedit-page-866.png');
  await page.screenshot({path: shot});
  t.diagnostic(`the page in code page 866: ${shot}`);
  assert.deepEqual(page.errors, []);
  // Ж as a Russian layout types it, on the key of ; (puppeteer's own typing
  // knows only a US layout).
  const keys = await page.createCDPSession();
  const key = {key: 'Ж', code: 'Semicolon', windowsVirtualKeyCode: 186};
  await keys.send('Input.dispatchKeyEvent', {type: 'keyDown', text: 'Ж', ...key});
  await keys.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
  await typeKeys(page, ['Enter', 'Enter', 'Enter']);
  await waitForCursor(page, 8, 38);
  await typeKeys(page, ['0', 'Enter', '3', 'Enter']);
  await waitForState(page, 'ended');
  const saved = new Uint8Array(await page.evaluate(() => Array.from(window.tnvedit.saved())));
  assert.deepEqual([...saved.subarray(entry, entry + 2)], [1, 0x86]);
  await waitForDownload('TNV_DATA.DAT');
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));
  await page.reload();
  assert.equal(await page.$eval('#code-page', (element) => element.value), '866');
  await page.select('#code-page', '437');  // the other tests' default again
  await page.close();
});

test('a short file shows its run-time error on the page, which starts again', async () => {
  const page = await openPage();
  await page.evaluate(() => window.tnvedit.open('SHORT.DAT', new Uint8Array(500)));
  await waitForState(page, 'error');
  const report = await page.$eval('#report', (element) => element.textContent);
  assert.match(report, /^Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\./);
  assert.match(report, /SHORT\.DAT/);
  assert.equal(await page.$eval('#report', (element) => element.hidden), false);
  await page.click('#again');
  await waitForState(page, 'idle');
  await page.click('#new-file');
  await waitForCursor(page, 9, 33);
  await page.close();
});

test('a file from the picker opens, and its save is offered as a download of its name', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tnvedit-pick-'));
  const file = path.join(dir, 'MENU.DAT');
  fs.writeFileSync(file, sampleFile());
  const page = await openPage();
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('label.button')]);
  await chooser.accept([file]);
  await waitForCursor(page, 9, 33);
  assert.equal(await page.$eval('#file-name', (element) => element.textContent), 'MENU.DAT');
  await typeKeys(page, ['3', 'Enter']);
  await waitForState(page, 'ended');
  assert.deepEqual(await waitForDownload('MENU.DAT'), sampleFile());
  assert.deepEqual(new Uint8Array(fs.readFileSync(file)), sampleFile(), 'the file itself untouched');
  fs.rmSync(dir, {recursive: true});
  await page.close();
});

test('a file dropped on the page opens', async () => {
  const page = await openPage();
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'DROPPED.DAT'));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true,
                                                  cancelable: true}));
  }, Array.from(sampleFile()));
  await waitForCursor(page, 9, 33);
  assert.equal(await page.$eval('#file-name', (element) => element.textContent), 'DROPPED.DAT');
  await page.close();
});

// A file of the origin's private file system, opened through the File
// System Access API's own picker (standing in for the system's dialog).
async function openByHandle(page, bytes) {
  await page.evaluate(async (content) => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle('TNV_DATA.DAT', {create: true});
    const writable = await handle.createWritable();
    await writable.write(new Uint8Array(content));
    await writable.close();
    window.showOpenFilePicker = async () => [handle];
  }, Array.from(bytes));
  await page.click('#open-handle');
  await waitForCursor(page, 9, 33);
}

async function handleBytes(page) {
  return new Uint8Array(await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const file = await (await root.getFileHandle('TNV_DATA.DAT')).getFile();
    return Array.from(new Uint8Array(await file.arrayBuffer()));
  }));
}

test('a file opened through the File System Access API is saved back into itself', async () => {
  const page = await openPage({served: true});
  await openByHandle(page, sampleFile());
  const keys = ['2', 'Enter', '2', 'Enter', 'Saved back', 'Enter', '5', 'Enter', '3', 'Enter'];
  await typeKeys(page, keys);
  await waitForState(page, 'ended');
  const saved = await handleBytes(page);
  assert.deepEqual(saved, runNative(sampleFile(), codesOf(keys)).saved);
  await page.close();
});

test('a file changed on disk since it was opened is not written: 33, and a download', async () => {
  const page = await openPage({served: true});
  await openByHandle(page, sampleFile());
  const meanwhile = new Uint8Array(FILE_SIZE + 7).fill(1);
  await page.evaluate(async (content) => {
    const root = await navigator.storage.getDirectory();
    const writable = await (await root.getFileHandle('TNV_DATA.DAT')).createWritable();
    await writable.write(new Uint8Array(content));
    await writable.close();
  }, Array.from(meanwhile));
  await typeKeys(page, ['3', 'Enter']);
  await waitForState(page, 'error');
  assert.match(await page.$eval('#report', (element) => element.textContent),
               /^Runtime error 033 at /);
  assert.deepEqual(await handleBytes(page), meanwhile, 'the changed file is left as it is');
  assert.deepEqual(await waitForDownload('TNV_DATA.DAT'), sampleFile());
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));
  await page.close();
});

test('the commands on the page answer as the command line does', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tnvedit-commands-'));
  fs.writeFileSync(path.join(dir, 'TNV_DATA.DAT'), sampleFile());
  const native = (args, input) => spawnSync(process.env.TNVEDIT_BINARY, args,
                                            {cwd: dir, encoding: 'utf8', input}).stdout;
  const page = await openPage();
  await page.evaluate((bytes) => window.tnvedit.open('TNV_DATA.DAT', bytes), Array.from(sampleFile()));
  await waitForCursor(page, 9, 33);
  await typeKeys(page, ['3', 'Enter']);
  await waitForState(page, 'ended');
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));

  await page.click('#dump');
  assert.equal(new TextDecoder().decode(await waitForDownload('TNV_DATA.DAT.json')),
               native(['dump', '--all']));
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT.json'));

  await page.click('#check');
  await page.waitForFunction(() => document.querySelector('#command-output').textContent !== '');
  const lines = native(['check']).trim();
  assert.equal(await page.$eval('#command-output', (element) => element.textContent),
               lines || 'No problems found.');

  const json = '{"system_title": "From JSON", "entries": [{"number": 7, "description": "Seven"}]}';
  const input = path.join(dir, 'menu.json');
  fs.writeFileSync(input, json);
  const [chooser] = await Promise.all([page.waitForFileChooser(),
                                       page.click('#commands label.button')]);
  await chooser.accept([input]);
  await page.waitForSelector('#load-apply:not([hidden])');
  assert.equal(await page.$eval('#command-output', (element) => element.textContent),
               native(['load', '--dry-run'], json).trimEnd());
  await page.click('#load-apply');
  await page.waitForFunction(() => document.querySelector('#command-output').textContent === 'Applied.');
  native(['load'], json);
  assert.deepEqual(await waitForDownload('TNV_DATA.DAT'),
                   new Uint8Array(fs.readFileSync(path.join(dir, 'TNV_DATA.DAT'))));
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));
  fs.rmSync(dir, {recursive: true});
  await page.close();
});
