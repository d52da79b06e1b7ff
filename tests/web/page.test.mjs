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
import {runSessions, tabMemory} from './sessions.mjs';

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

// A new tab with the page, from disk or (with `served`) from the loopback,
// in a window of `viewport` (puppeteer's default without it).
async function openPage({served = false, viewport = null} = {}) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  page.on('request', (request) => {
    const url = request.url();
    const own = url.startsWith('file:') || url.startsWith('data:') || url.startsWith('blob:') ||
        (served && url === origin);
    if (!own) requestsOut.push(url);
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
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
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-file')]);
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

// What may happen to a file opened through its handle before the save: each
// keeps the file as it is, offers the saved bytes as a download and says so,
// in the header and in the program's own lines, which never say "not saved".
const HANDLE_FAULTS = [
  {name: 'changed on disk', report: /^Runtime error 033 at /,
   words: 'the file was changed on disk since it was opened',
   meanwhile: async () => {
     const root = await navigator.storage.getDirectory();
     const writable = await (await root.getFileHandle('TNV_DATA.DAT')).createWritable();
     await writable.write(new Uint8Array(8656).fill(1));
     await writable.close();
   }},
  {name: 'removed on disk', report: /^Runtime error 033 at /,
   words: 'the file was removed since it was opened',
   meanwhile: async () => {
     await (await navigator.storage.getDirectory()).removeEntry('TNV_DATA.DAT');
   }},
  {name: 'permission refused', report: /^Runtime error 005 at /,
   words: 'access denied: the browser was not allowed to write it',
   meanwhile: async () => {
     FileSystemFileHandle.prototype.createWritable = async () => {
       throw new DOMException('The user refused', 'NotAllowedError');
     };
   }},
];

test('a save kept from its file by a change, a removal or a refusal goes to a download, and the page says so', async () => {
  for (const fault of HANDLE_FAULTS) {
    const page = await openPage({served: true});
    await openByHandle(page, sampleFile());
    const disk = () => page.evaluate(async () => {
      try {
        const root = await navigator.storage.getDirectory();
        const file = await (await root.getFileHandle('TNV_DATA.DAT')).getFile();
        return Array.from(new Uint8Array(await file.arrayBuffer()));
      } catch (error) {
        return null;
      }
    });
    await page.evaluate(fault.meanwhile);
    const before = await disk();
    await typeKeys(page, ['3', 'Enter']);
    await waitForState(page, 'error');
    assert.deepEqual(await disk(), before, `${fault.name}: the file on disk is left as it is`);
    const report = await page.$eval('#report', (element) => element.textContent);
    assert.match(report, fault.report, fault.name);
    assert.ok(report.includes(fault.words), `${fault.name}: ${report}`);
    assert.ok(report.includes('offered as a download named TNV_DATA.DAT'), `${fault.name}: ${report}`);
    assert.ok(!/not saved|saved in the new file/.test(report), `${fault.name}: ${report}`);
    const header = await page.$eval('#file-line', (element) => element.textContent);
    assert.match(header, /not written back \(.*\): the changes were offered as a download named TNV_DATA\.DAT; see the browser's downloads/, fault.name);
    assert.deepEqual(await waitForDownload('TNV_DATA.DAT'), sampleFile(), fault.name);
    fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));
    assert.deepEqual(page.errors, [], fault.name);
    await page.evaluate(async () => {
      await (await navigator.storage.getDirectory()).removeEntry('TNV_DATA.DAT').catch(() => {});
    });
    await page.close();
  }
});

// "Save as JSON" and "List problems" on the page answer as dump --all and
// check (`native`, the command line on the same bytes) do for file `name`.
async function expectJsonAndProblems(page, name, native) {
  await page.click('#dump');
  const json = new TextDecoder().decode(await waitForDownload(`${name}.json`));
  fs.rmSync(path.join(downloads, `${name}.json`));
  assert.equal(json, native(['dump', '--all']));
  await page.evaluate(() => { document.querySelector('#command-output').textContent = ''; });
  await page.click('#check');
  await page.waitForFunction(() => document.querySelector('#command-output').textContent !== '');
  assert.equal(await page.$eval('#command-output', (element) => element.textContent),
               native(['check']).trim() || 'No problems found.');
  return json;
}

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

  await expectJsonAndProblems(page, 'TNV_DATA.DAT', native);

  const json = '{"system_title": "From JSON", "entries": [{"number": 7, "description": "Seven"}]}';
  const input = path.join(dir, 'menu.json');
  fs.writeFileSync(input, json);
  const [chooser] = await Promise.all([page.waitForFileChooser(),
                                       page.click('#load-json')]);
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

test('after a save by download, the page\'s file is the saved bytes: JSON, problems and Load JSON work on them', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tnvedit-saved-'));
  const file = path.join(dir, 'MENU.DAT');
  fs.writeFileSync(file, sampleFile());
  const keys = ['2', 'Enter', '2', 'Enter', 'New title', 'Enter', '5', 'Enter',
                '1', 'Enter', '7', 'Enter', 'Seven', 'Enter', 'Enter', 'Enter', '0', 'Enter',
                '3', 'Enter'];
  const saved = runNative(sampleFile(), codesOf(keys)).saved;
  // The command line on the bytes saved, in a file of the same name.
  const native = (args, input) => spawnSync(process.env.TNVEDIT_BINARY, [...args, 'MENU.DAT'],
                                            {cwd: dir, encoding: 'utf8', input}).stdout;

  const page = await openPage();
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-file')]);
  await chooser.accept([file]);
  await waitForCursor(page, 9, 33);
  await typeKeys(page, keys);
  await waitForState(page, 'ended');
  assert.deepEqual(await waitForDownload('MENU.DAT'), saved);
  fs.rmSync(path.join(downloads, 'MENU.DAT'));
  fs.writeFileSync(file, saved);

  assert.match(await expectJsonAndProblems(page, 'MENU.DAT', native), /"system_title": "New title"/);

  const input = path.join(dir, 'menu.json');
  const change = '{"entries": [{"number": 5, "description": "Five"}]}';
  fs.writeFileSync(input, change);
  const [picker] = await Promise.all([page.waitForFileChooser(), page.click('#load-json')]);
  await picker.accept([input]);
  await page.waitForSelector('#load-apply:not([hidden])');
  await page.click('#load-apply');
  native(['load'], change);
  assert.deepEqual(await waitForDownload('MENU.DAT'),
                   new Uint8Array(fs.readFileSync(file)), 'entry 5 and the new title');
  fs.rmSync(path.join(downloads, 'MENU.DAT'));
  assert.deepEqual(page.errors, []);
  fs.rmSync(dir, {recursive: true});
  await page.close();
});

test('a new file saved as a download gives its JSON and its problems', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tnvedit-new-'));
  fs.writeFileSync(path.join(dir, 'TNV_DATA.DAT'), runNative(null, codesOf(['3', 'Enter'])).saved);
  const native = (args) => spawnSync(process.env.TNVEDIT_BINARY, args,
                                     {cwd: dir, encoding: 'utf8'}).stdout;
  const page = await openPage();
  await page.click('#new-file');
  await waitForCursor(page, 9, 33);
  await typeKeys(page, ['3', 'Enter']);
  await waitForState(page, 'ended');
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));
  await expectJsonAndProblems(page, 'TNV_DATA.DAT', native);
  assert.deepEqual(page.errors, []);
  fs.rmSync(dir, {recursive: true});
  await page.close();
});

test('300 sessions in one tab end without an error, and each ended one is let go', async () => {
  // A tab of its own, whose 300 saves are not downloaded.
  const context = await browser.createBrowserContext();
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'deny', browserContextId: context.id});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.goto(`file://${PAGE}`);
  await runSessions(page, 30);
  assert.deepEqual(errors, []);
  const early = await tabMemory(page);
  await runSessions(page, 270);
  const late = await tabMemory(page);
  assert.deepEqual(errors, []);
  assert.ok(late.memories <= 2, `${late.memories} WebAssembly memories alive after 300 sessions`);
  assert.ok(late.heap - early.heap < 2 * 1024 * 1024,
            `the JS heap grew from ${early.heap} to ${late.heap} bytes over 270 sessions`);
  await context.close();
});

test('the screen keeps its proportion and lies wholly in the window, row 25 included', async () => {
  for (const [width, height, phone] of [[1366, 768], [1280, 720], [390, 844, true]]) {
    const size = `${width} x ${height}`;
    const page = await openPage({viewport: {width, height, isMobile: !!phone, hasTouch: !!phone,
                                            deviceScaleFactor: phone ? 3 : 1}});
    await page.evaluate(() => window.tnvedit.open('TNV_DATA.DAT', null));
    await waitForCursor(page, 9, 33);
    const box = await page.evaluate(() => {
      const rect = document.querySelector('#screen').getBoundingClientRect();
      return {left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom,
              width: rect.width, height: rect.height, innerWidth: window.innerWidth,
              innerHeight: window.innerHeight,
              sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth};
    });
    assert.ok(box.left >= 0 && box.top >= 0, `${size}: ${JSON.stringify(box)}`);
    assert.ok(box.right <= box.innerWidth && box.bottom <= box.innerHeight,
              `${size}: ${JSON.stringify(box)}`);
    assert.ok(!box.sideways, `${size}: the page scrolls sideways`);
    assert.ok(Math.abs(box.width / box.height - 1.6) < 0.01, `${size}: ${box.width} x ${box.height}`);
    assert.ok(Math.max(box.width / box.innerWidth, box.height / box.innerHeight) >= 0.8,
              `${size}: ${box.width} x ${box.height} leaves the window mostly empty`);
    await page.close();
  }
});

test('Tab reaches every control; Enter on "Open file…" opens the picker; Tab leaves the screen', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tnvedit-tab-'));
  const file = path.join(dir, 'MENU.DAT');
  fs.writeFileSync(file, sampleFile());
  const page = await openPage();
  const focused = () => page.evaluate(() => document.activeElement.id);
  const reached = [];
  for (let i = 0; i < 8; i++) {
    await page.keyboard.press('Tab');
    reached.push(await focused());
  }
  for (const id of ['open-file', 'new-file', 'screen', 'copy-screen']) {
    assert.ok(reached.includes(id), `${id} not among ${reached}`);
  }
  const picker = page.waitForFileChooser();  // watched for before any key
  while (await focused() !== 'open-file') await page.keyboard.press('Tab');
  const [chooser] = await Promise.all([picker, page.keyboard.press('Enter')]);
  await chooser.accept([file]);
  await waitForCursor(page, 9, 33);
  assert.equal(await focused(), 'screen');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'copy-screen');
  assert.deepEqual(await page.evaluate(() => window.tnvedit.cursor()),
                   {row: 9, column: 33, shape: 'underline'}, 'Tab typed nothing');
  fs.rmSync(dir, {recursive: true});
  await page.close();
});

// The rows of a native screen that hold only ASCII, as text.
function asciiRows(screen) {
  const rows = [];
  for (let row = 0; row < 25; row++) {
    const codes = Array.from({length: 80}, (_, column) => screen[(row * 80 + column) * 2]);
    rows.push(codes.every((code) => code >= 32 && code < 127) ?
      String.fromCharCode(...codes).trimEnd() : null);
  }
  return rows;
}

test('"Copy screen" and Ctrl+Shift+C put the 25 rows on the clipboard, also after the session', async () => {
  await browser.defaultBrowserContext().overridePermissions(
    origin.replace(/\/$/, ''), ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const page = await openPage({served: true});
  await page.evaluate(() => window.tnvedit.open('TNV_DATA.DAT', null));
  await waitForCursor(page, 9, 33);
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  const expect = (text, screen) => {
    const lines = text.split('\n');
    assert.equal(lines.length, 25);
    asciiRows(screen).forEach((row, at) => {
      if (row !== null) assert.equal(lines[at], row, `row ${at + 1}`);
    });
  };
  await page.click('#copy-screen');
  await page.waitForFunction(() => document.querySelector('#copy-note').textContent !== '');
  expect(await clipboard(), runNative(null, []).screen);

  await page.evaluate(() => navigator.clipboard.writeText(''));
  await page.focus('#screen');
  await page.keyboard.type('3');
  const shown = runNative(null, codesOf(['3'])).screen;  // the last screen before the end
  await page.keyboard.press('Enter');
  await waitForState(page, 'ended');
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => navigator.clipboard.readText().then((text) => text !== ''));
  expect(await clipboard(), shown);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a tap on the screen brings up the device keyboard, which types into the editor', async () => {
  const page = await openPage({viewport: {width: 390, height: 844, isMobile: true, hasTouch: true}});
  await page.evaluate(() => window.tnvedit.open('TNV_DATA.DAT', null));
  await waitForCursor(page, 9, 33);
  const box = await (await page.$('#screen')).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'touch-keys');
  await page.keyboard.sendCharacter('3');
  await page.keyboard.press('Enter');
  await waitForState(page, 'ended');
  fs.rmSync(path.join(downloads, 'TNV_DATA.DAT'));
  await page.close();
});
