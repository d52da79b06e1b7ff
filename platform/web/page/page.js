'use strict';
// The page around the editor: it opens a data file (a file picker, a drop,
// or the File System Access API), runs the program on it (TnveditProgram,
// the C++ editor as WebAssembly), gives it the page's key events, draws its
// video buffer on the canvas in the PC's colours with an 8 x 16 font of the
// code page chosen beside the screen, and writes the saved file back or offers it as a download. Each run
// of the program (the editor, or one command) is an instance of its own.
(() => {
  const FONT = Uint8Array.from(atob('@FONT@'), (c) => c.charCodeAt(0));
  const WASM = Uint8Array.from(atob('@WASM@'), (c) => c.charCodeAt(0));
  // Terminus' own font of each other code page that has one (base64), and
  // its Unicode glyphs (code point, then 16 scan lines) for the rest.
  const CODE_PAGE_FONTS = JSON.parse('@CODE_PAGE_FONTS@');
  const UNICODE_FONT = Uint8Array.from(atob('@UNICODE_FONT@'), (c) => c.charCodeAt(0));
  // The code pages the program takes (--codepage), and where the choice is kept.
  const CODE_PAGES = [437, 850, 852, 855, 857, 860, 861, 863, 865, 866, 869];
  const CODE_PAGE_KEY = 'tnvedit.codepage';
  let compiled = null;  // the program, compiled once for all its runs
  // The VGA palette, PC colours 0 to 15.
  const VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
  const COLUMNS = 80;
  const ROWS = 25;
  const BLINK_MS = 267;  // the PC's blink: about 1.9 times a second
  const NEW_FILE_NAME = 'TNV_DATA.DAT';

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d');
  const image = context.createImageData(COLUMNS * 8, ROWS * 16);
  const touchKeys = $('touch-keys');

  // What the page knows of the editor's run.
  const session = {
    state: 'idle',    // idle, editing, ended, error
    run: null,        // the running instance's own record; stale callbacks compare it
    file: null,       // {name, bytes (Uint8Array, or null for a new file), handle, modified, size}
    cells: new Uint8Array(COLUMNS * ROWS * 2),
    cursor: {row: 1, column: 1, start: -1, end: -1},
    saved: null,      // the bytes of the last save
    events: [],       // key events and pastes the editor has not taken yet
    waiting: null,    // the editor's wait for the next event
    glyphs: null,     // the Unicode character of each byte, as the editor's run gave them
    font: FONT,       // the 8 x 16 font the screen is drawn in
    blinkOn: true,
    loadInput: null,  // the JSON text a dry run showed, for Apply
  };

  // ---- The screen ----------------------------------------------------------------

  // The cursor's shape as the editor set it: hidden off the screen; scan
  // lines 6 and 7 of the PC's eight (or the usual shape) an underline.
  function cursorShape(cursor) {
    if (cursor.row < 1 || cursor.row > ROWS || cursor.column < 1 || cursor.column > COLUMNS) {
      return 'hidden';
    }
    return cursor.start < 0 || cursor.start >= 5 ? 'underline' : 'block';
  }

  // The scan lines of the 16-line cell the cursor covers.
  function cursorLines(cursor) {
    if (cursor.start < 0) return [14, 15];
    return [Math.min(cursor.start, 7) * 2, Math.min(Math.max(cursor.end, cursor.start), 7) * 2 + 1];
  }

  function draw() {
    const data = image.data;
    const cells = session.cells;
    const shape = cursorShape(session.cursor);
    const [cursorTop, cursorBottom] = cursorLines(session.cursor);
    for (let row = 0; row < ROWS; row++) {
      for (let column = 0; column < COLUMNS; column++) {
        const at = (row * COLUMNS + column) * 2;
        const code = cells[at];
        const attr = cells[at + 1];
        const background = VGA[(attr >> 4) & 7];
        const foreground = (attr & 0x80) && !session.blinkOn ? background : VGA[attr & 15];
        const hasCursor = shape !== 'hidden' && session.blinkOn &&
            row === session.cursor.row - 1 && column === session.cursor.column - 1;
        for (let y = 0; y < 16; y++) {
          let bits = session.font[code * 16 + y];
          if (hasCursor && y >= cursorTop && y <= cursorBottom) bits = 0xFF;
          let p = ((row * 16 + y) * COLUMNS * 8 + column * 8) * 4;
          for (let x = 0; x < 8; x++, p += 4) {
            const colour = bits & (0x80 >> x) ? foreground : background;
            data[p] = colour >> 16;
            data[p + 1] = (colour >> 8) & 0xFF;
            data[p + 2] = colour & 0xFF;
            data[p + 3] = 0xFF;
          }
        }
      }
    }
    context.putImageData(image, 0, 0);
    writeTextCopy();
  }

  // The 25 rows as text, for screen readers and to select and copy.
  function writeTextCopy() {
    if (!session.glyphs) return;
    const lines = [];
    for (let row = 0; row < ROWS; row++) {
      let line = '';
      for (let column = 0; column < COLUMNS; column++) {
        line += session.glyphs[session.cells[(row * COLUMNS + column) * 2]];
      }
      lines.push(line.trimEnd());
    }
    const text = lines.join('\n');
    const copy = $('text-copy');
    if (copy.textContent !== text) copy.textContent = text;
  }

  // The canvas at the largest whole scale that fits, in device pixels, so
  // that every dot of the font stays one square of the same size.
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.max(document.documentElement.clientWidth - 32, 320) * ratio;
    const scale = Math.max(1, Math.floor(room / (COLUMNS * 8)));
    canvas.style.width = `${(COLUMNS * 8 * scale) / ratio}px`;
    canvas.style.height = `${(ROWS * 16 * scale) / ratio}px`;
  }

  setInterval(() => {
    if (session.state !== 'editing') return;
    session.blinkOn = !session.blinkOn;
    draw();
  }, BLINK_MS);

  // ---- The code page ---------------------------------------------------------------

  // The code page chosen in the menu beside the screen.
  function chosenCodePage() { return Number($('code-page').value); }

  // Draws the screen in code page `codePage`, whose byte `code` the running
  // editor shows as the character glyph(code): in Terminus' own font of the
  // code page where there is one, else each byte in the Unicode font's glyph
  // of its character (code page 437's glyph where that font lacks it).
  function useCodePage(codePage, glyph) {
    session.glyphs = Array.from({length: 256}, (_, code) => String.fromCodePoint(glyph(code)));
    const own = CODE_PAGE_FONTS[codePage];
    if (codePage === 437 || own) {
      session.font = own ? Uint8Array.from(atob(own), (c) => c.charCodeAt(0)) : FONT;
      return;
    }
    const at = new Map();
    for (let i = 0; i < UNICODE_FONT.length; i += 18) {
      at.set((UNICODE_FONT[i] << 8) | UNICODE_FONT[i + 1], i + 2);
    }
    const font = FONT.slice();
    for (let code = 0; code < 256; code++) {
      const from = at.get(glyph(code));
      if (from !== undefined) font.set(UNICODE_FONT.subarray(from, from + 16), code * 16);
    }
    session.font = font;
  }

  const codePageMenu = $('code-page');
  for (const number of CODE_PAGES) codePageMenu.add(new Option(String(number), String(number)));
  const kept = (() => {
    try {
      return window.localStorage.getItem(CODE_PAGE_KEY);
    } catch (error) {
      return null;  // storage refused (a file: page in some browsers)
    }
  })();
  codePageMenu.value = CODE_PAGES.includes(Number(kept)) ? kept : '437';
  codePageMenu.addEventListener('change', () => {
    try {
      window.localStorage.setItem(CODE_PAGE_KEY, codePageMenu.value);
    } catch (error) {
      // not kept: the choice still holds on this page
    }
  });

  // ---- Files -----------------------------------------------------------------------

  // Offers `bytes` as a download named `name`; answers the name.
  function offerDownload(name, bytes, type = 'application/octet-stream') {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return name;
  }

  // Writes a saved file where it came from: back through its File System
  // Access handle (the browser writes a new file and puts it in place of the
  // old on close: all or nothing), else as a download. A file that changed on
  // disk since it was opened is not written: 33, and the bytes go to a
  // download instead, as do the bytes of any save that fails.
  async function saveFile(file, bytes) {
    session.saved = bytes.slice();
    if (!file.handle) {
      offerDownload(file.name, bytes);
      setFileState('saved: offered as a download');
      return {code: 0};
    }
    try {
      const now = await file.handle.getFile();
      if (now.lastModified !== file.modified || now.size !== file.size) {
        setFileState('changed on disk since it was opened: not written');
        return {code: 33, kept: offerDownload(file.name, bytes)};
      }
      const writable = await file.handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      const after = await file.handle.getFile();
      Object.assign(file, {bytes: bytes.slice(), modified: after.lastModified, size: after.size});
      setFileState('saved');
      return {code: 0};
    } catch (error) {
      const kept = offerDownload(file.name, bytes);
      setFileState(`could not be written (${error.name}): offered as a download`);
      return {code: error.name === 'NotAllowedError' ? 5 : 162, kept};
    }
  }

  async function fileFromBlob(blob, handle = null) {
    return {name: blob.name, bytes: new Uint8Array(await blob.arrayBuffer()), handle,
            modified: blob.lastModified, size: blob.size};
  }

  function setFileState(words) { $('file-state').textContent = words ? `(${words})` : ''; }

  function showFile(file) {
    $('file-name').textContent = file ? file.name : 'No file open';
    setFileState(file && !file.bytes ? 'new' : '');
  }

  // ---- Runs of the program -------------------------------------------------------------

  // What Module.tnv gives a run on `file`: its name and bytes, and the save.
  function fileBridge(run, file) {
    return {
      fileName: () => file.name,
      fileBytes: () => file.bytes,
      save: (bytes) => saveFile(file, bytes),
      ended: (code, out, err) => {
        if (out) run.out.push(out);
        if (err) run.err.push(err);
      },
    };
  }

  // Starts a run of the program with `args`; `input` is its standard input.
  // Answers {code, out, err} when it has ended.
  function runProgram(run, args, file, input, extra = {}) {
    const bytes = new TextEncoder().encode(input || '');
    let at = 0;
    return new Promise((resolve) => {
      const tnv = Object.assign(fileBridge(run, file), extra);
      TnveditProgram({
        arguments: args,
        print: (line) => run.out.push(line),
        printErr: (line) => run.err.push(line),
        stdin: () => (at < bytes.length ? bytes[at++] : null),
        tnv,
        instantiateWasm(imports, receive) {
          compiled = compiled || WebAssembly.compile(WASM);
          compiled.then((module) => WebAssembly.instantiate(module, imports)
            .then((instance) => receive(instance, module)))
            .catch((error) => resolve({code: -1, out: '', err: String(error)}));
          return {};
        },
        onRuntimeInitialized() {
          run.glyph = (code) => this._tnv_glyph(code);
        },
        onExit: (code) => resolve({code, out: run.out.join('\n'), err: run.err.join('\n')}),
      }).catch((error) => resolve({code: -1, out: '', err: String(error)}));
    });
  }

  function setState(state) {
    session.state = state;
    document.body.dataset.state = state;
    $('opening').hidden = state === 'editing';
    $('commands').hidden = !session.file || state === 'editing';
    $('again-line').hidden = state !== 'ended' && state !== 'error';
    $('code-page').disabled = state === 'editing';  // a choice counts from the next start
  }

  function showReport(text) {
    $('report').textContent = text;
    $('report').hidden = !text;
  }

  async function startEditor(file) {
    const run = {out: [], err: []};
    Object.assign(session, {run, file, saved: null, events: [], waiting: null, blinkOn: true});
    showFile(file);
    showReport('');
    $('command-output').textContent = '';
    setState('editing');
    canvas.focus();
    const codePage = chosenCodePage();
    const keys = {
      present: (cells, cursor) => {
        if (session.run !== run) return;
        if (!run.shown) useCodePage(codePage, run.glyph);
        run.shown = true;
        session.cells = cells;
        session.cursor = cursor;
        session.blinkOn = true;
        draw();
      },
      nextEvent: () => new Promise((resolve) => {
        if (session.run === run && session.events.length) {
          resolve(session.events.shift());
        } else if (session.run === run) {
          session.waiting = resolve;
        }  // a stale run waits for good: its instance is dropped
      }),
    };
    const result = await runProgram(run, [`--codepage=${codePage}`, '--', file.name], file, '',
                                    keys);
    if (session.run !== run) return;
    session.waiting = null;
    if (result.code === 0) {
      setState('ended');
    } else {
      showReport([result.out, result.err].filter(Boolean).join('\n'));
      setState('error');
    }
    draw();
  }

  // Gives the editor a key event or a paste.
  function push(event) {
    if (session.state !== 'editing') return;
    if (session.waiting) {
      const resolve = session.waiting;
      session.waiting = null;
      resolve(event);
    } else {
      session.events.push(event);
    }
  }

  // ---- Keys --------------------------------------------------------------------------

  function isFormField(target) {
    return target !== touchKeys && target instanceof HTMLElement &&
        (target.matches('input, textarea, select, button') || target.isContentEditable);
  }

  document.addEventListener('keydown', (event) => {
    if (session.state !== 'editing' || isFormField(event.target)) return;
    // The browser's and the system's own keys, and a touch keyboard's
    // composing, which arrives as input instead.
    if (event.metaKey || event.isComposing || event.key === 'Unidentified' ||
        event.key === 'Process') {
      return;
    }
    event.preventDefault();
    push({key: event.key, code: event.code, shiftKey: event.shiftKey, ctrlKey: event.ctrlKey,
          altKey: event.altKey, metaKey: event.metaKey});
  });

  document.addEventListener('paste', (event) => {
    if (session.state !== 'editing' || isFormField(event.target)) return;
    event.preventDefault();
    push({paste: event.clipboardData.getData('text/plain')});
  });

  // A touch screen's keyboard types into the hidden field.
  touchKeys.addEventListener('beforeinput', (event) => {
    event.preventDefault();
    if (event.inputType === 'insertText' && event.data) push({paste: event.data});
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      push({key: 'Enter', code: 'Enter'});
    }
    if (event.inputType === 'deleteContentBackward') push({key: 'Backspace', code: 'Backspace'});
  });
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' && session.state === 'editing') touchKeys.focus();
  });

  window.addEventListener('beforeunload', (event) => {
    if (session.state !== 'editing') return;
    event.preventDefault();
    event.returnValue = '';
  });

  // ---- Opening -----------------------------------------------------------------------

  $('pick').addEventListener('change', async (event) => {
    const [blob] = event.target.files;
    event.target.value = '';
    if (blob) startEditor(await fileFromBlob(blob));
  });

  if (window.showOpenFilePicker) {
    $('open-handle').hidden = false;
    $('open-handle').addEventListener('click', async () => {
      let handles;
      try {
        handles = await window.showOpenFilePicker();
      } catch (error) {
        return;  // the user closed the picker
      }
      const handle = handles[0];
      startEditor(await fileFromBlob(await handle.getFile(), handle));
    });
  }

  $('new-file').addEventListener('click', () => {
    startEditor({name: NEW_FILE_NAME, bytes: null, handle: null, modified: null, size: null});
  });

  $('again').addEventListener('click', () => {
    session.run = null;
    session.file = null;
    showFile(null);
    showReport('');
    setState('idle');
  });

  document.addEventListener('dragover', (event) => {
    if (session.state === 'editing') return;
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (event) => {
    document.body.classList.remove('dragging');
    if (session.state === 'editing') return;
    event.preventDefault();
    const item = [...event.dataTransfer.items].find((each) => each.kind === 'file');
    if (!item) return;
    let handle = null;
    if (item.getAsFileSystemHandle) {
      try {
        const found = await item.getAsFileSystemHandle();
        if (found && found.kind === 'file') handle = found;
      } catch (error) {
        handle = null;
      }
    }
    const blob = handle ? await handle.getFile() : item.getAsFile();
    if (blob) startEditor(await fileFromBlob(blob, handle));
  });

  // ---- The commands: the file as JSON, its problems, JSON in ---------------------------

  async function command([name, ...rest], input) {
    const run = {out: [], err: []};
    return runProgram(run, [name, `--codepage=${chosenCodePage()}`, ...rest], session.file, input);
  }

  function showOutput(result) {
    $('command-output').textContent = [result.out, result.err].filter(Boolean).join('\n');
  }

  $('dump').addEventListener('click', async () => {
    const result = await command(['dump', '--all', '--', session.file.name]);
    showOutput(result);
    if (result.code === 0) {
      offerDownload(`${session.file.name}.json`, `${result.out}\n`, 'application/json');
    }
  });

  $('check').addEventListener('click', async () => {
    const result = await command(['check', '--', session.file.name]);
    showOutput(result.code === 0 ? {out: 'No problems found.', err: ''} : result);
  });

  $('load-pick').addEventListener('change', async (event) => {
    const [blob] = event.target.files;
    event.target.value = '';
    if (!blob) return;
    session.loadInput = await blob.text();
    const result = await command(['load', '--dry-run', '--', session.file.name],
                                 session.loadInput);
    showOutput(result.code === 0 && !result.out ? {out: 'Nothing would change.', err: ''} : result);
    $('load-apply').hidden = result.code !== 0 || !result.out;
  });

  $('load-apply').addEventListener('click', async () => {
    $('load-apply').hidden = true;
    const result = await command(['load', '--', session.file.name], session.loadInput);
    if (result.code === 0 && session.saved) session.file.bytes = session.saved.slice();
    showOutput(result.code === 0 ? {out: 'Applied.', err: ''} : result);
    showFile(session.file);
  });

  // ---- The automation face ---------------------------------------------------------------

  window.tnvedit = Object.freeze({
    // Starts the editor on `bytes` (null: a new file) named `name`.
    open(name, bytes) {
      startEditor({name: name || NEW_FILE_NAME, bytes: bytes ? new Uint8Array(bytes) : null,
                   handle: null, modified: null, size: null});
    },
    // The 80 x 25 cells, character then attribute byte, row by row.
    cells: () => session.cells.slice(),
    cursor: () => ({row: session.cursor.row, column: session.cursor.column,
                    shape: cursorShape(session.cursor)}),
    saved: () => (session.saved ? session.saved.slice() : null),
    state: () => session.state,
  });

  window.addEventListener('resize', fitScreen);
  fitScreen();
  setState('idle');
  draw();
})();
