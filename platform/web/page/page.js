'use strict';
// The page around the editor: it opens a data file (a file picker, a drop,
// or the File System Access API), runs the program on it (TnveditProgram,
// the C++ editor as WebAssembly), gives it the page's key events, shows its
// screen (screen.js), and writes the saved file back or offers it as a
// download. The program is compiled once, while the page loads; each run
// (the editor, or one command) is an instance of its own, let go when it
// ends. After a save the page's file is the bytes saved.
(() => {
  const NEW_FILE_NAME = 'TNV_DATA.DAT';
  const BLINK_MS = 267;  // the PC's blink: about 1.9 times a second
  const DOWNLOADS = "see the browser's downloads";

  const $ = (id) => document.getElementById(id);
  const canvas = TnvScreen.canvas;
  const touchKeys = $('touch-keys');

  function bytesOf(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  const FONT = bytesOf('@FONT@');
  // Terminus' own font of each other code page that has one (base64), and
  // its Unicode glyphs (code point, then 16 scan lines) for the rest.
  const CODE_PAGE_FONTS = JSON.parse('@CODE_PAGE_FONTS@');
  const UNICODE_FONT = bytesOf('@UNICODE_FONT@');
  // The code pages the program takes (--codepage), and where the choice is kept.
  const CODE_PAGES = [437, 850, 852, 855, 857, 860, 861, 863, 865, 866, 869];
  const CODE_PAGE_KEY = 'tnvedit.codepage';
  // The program, gzipped inside the page, compiled once for all its runs.
  const compiled = new Response(new Blob([bytesOf('@WASM@')]).stream()
    .pipeThrough(new DecompressionStream('gzip'))).arrayBuffer().then(WebAssembly.compile);
  compiled.catch(() => {});  // a run tells of it

  // What the page knows of the editor's run.
  const session = {
    state: 'idle',    // idle, editing, ended, error
    run: null,        // the running instance's own record; stale callbacks compare it
    file: null,       // {name, bytes (Uint8Array, or null for a new file), handle, modified, size}
    cells: new Uint8Array(TnvScreen.COLUMNS * TnvScreen.ROWS * 2),
    cursor: {row: 1, column: 1, start: -1, end: -1},
    shown: null,      // the screen at the editor's last wait for a key: what stays after it ends
    saved: null,      // the bytes of the last save
    events: [],       // key events and pastes the editor has not taken yet
    waiting: null,    // the editor's wait for the next event
    blinkOn: true,
    fileWords: '',    // what became of the file, as the header says it
    loadInput: null,  // the JSON text a dry run showed, for Apply
  };

  // The one place that chooses the screen's font and the characters of its
  // bytes: code page `codePage`, whose byte `code` the running program shows
  // as the character program._tnv_glyph(code) (none before its first run).
  // The font is Terminus' own of the code page where there is one, else each
  // byte in the Unicode font's glyph of its character (code page 437's glyph
  // where that font lacks it).
  function chooseFont(codePage = 437, program = null) {
    const glyph = program && ((code) => program._tnv_glyph(code));
    const glyphs = glyph && Array.from({length: 256}, (_, code) => String.fromCodePoint(glyph(code)));
    const own = CODE_PAGE_FONTS[codePage];
    if (codePage === 437 || own || !glyph) {
      TnvScreen.useFont(own ? bytesOf(own) : FONT, glyphs);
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
    TnvScreen.useFont(font, glyphs);
  }

  // The cells on the canvas: the program's while it runs; after its end the
  // screen it last waited on (the program clears the screen as it saves).
  function shownCells() {
    return session.state === 'editing' || !session.shown ? session.cells : session.shown;
  }

  function draw() {
    const live = session.state === 'editing';
    TnvScreen.draw(shownCells(), live ? session.cursor : null, live ? session.blinkOn : true);
  }

  function fit() {
    TnvScreen.fit($('tools').offsetHeight + 16);
  }

  setInterval(() => {
    if (session.state !== 'editing') return;
    session.blinkOn = !session.blinkOn;
    draw();
  }, BLINK_MS);

  // ---- The code page ---------------------------------------------------------------

  // The code page chosen in the menu beside the screen.
  function chosenCodePage() { return Number($('code-page').value); }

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

  const keptWords = (name) => `offered as a download named ${name}; ${DOWNLOADS}`;

  // Writes `bytes` back through the file's handle: answers null, or what
  // kept it from the file ({code: a DOS error number, words}). A file changed
  // or removed since it was opened is not written (33). The browser writes a
  // new file and puts it in place of the old on close: all or nothing.
  async function writeBack(file, bytes) {
    try {
      const now = await file.handle.getFile();
      if (now.lastModified !== file.modified || now.size !== file.size) {
        return {code: 33, words: 'the file was changed on disk since it was opened'};
      }
      const writable = await file.handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      const after = await file.handle.getFile();
      Object.assign(file, {bytes: bytes.slice(), modified: after.lastModified, size: after.size});
      return null;
    } catch (error) {
      if (error.name === 'NotFoundError') {
        return {code: 33, words: 'the file was removed since it was opened'};
      }
      if (error.name === 'NotAllowedError') {
        return {code: 5, words: 'the browser was not allowed to write it'};
      }
      return {code: 162, words: `the browser could not write it (${error.name})`};
    }
  }

  // Writes a saved file where it came from: back through its handle, else
  // as a download; where the handle fails, as a download too. From then on
  // the page's file is the saved bytes (the download where there is one).
  async function saveFile(file, bytes) {
    session.saved = bytes.slice();
    const failed = file.handle ? await writeBack(file, bytes) : null;
    if (file.handle && !failed) {
      setFileState(`saved: written back into ${file.name}`);
      return {code: 0};
    }
    const kept = offerDownload(file.name, bytes);
    Object.assign(file, {bytes: bytes.slice(), handle: null, modified: null, size: null});
    if (!failed) {
      setFileState(`saved: ${keptWords(kept)}`);
      return {code: 0};
    }
    setFileState(`not written back (${failed.words}): the changes were ${keptWords(kept)}`);
    return {code: failed.code, kept, words: failed.words};
  }

  async function fileFromBlob(blob, handle = null) {
    return {name: blob.name, bytes: new Uint8Array(await blob.arrayBuffer()), handle,
            modified: blob.lastModified, size: blob.size};
  }

  // The header's one line on the file: what became of it.
  function setFileState(words) {
    session.fileWords = words;
    $('file-state').textContent = words;
  }

  function showFile(file) {
    $('file-name').textContent = file ? file.name : 'No file open';
    setFileState(file && !file.bytes ? 'new' : '');
  }

  // ---- Runs of the program -------------------------------------------------------------

  // Runs the program with `args` on `file`, `input` its standard input and
  // `keys` its screen and keys (none for a command). Answers {code, out,
  // err} when it has ended; the instance is then the browser's to free.
  function runProgram(args, file, input = '', keys = {}) {
    const out = [];
    const err = [];
    const bytes = new TextEncoder().encode(input);
    let at = 0;
    return new Promise((resolve) => {
      let over = false;
      let fontChosen = false;
      const end = (code, words) => {
        if (over) return;
        over = true;
        if (words) err.push(words);
        resolve({code, out: out.join('\n'), err: err.join('\n')});
      };
      const tnv = {
        fileName: () => file.name,
        fileBytes: () => file.bytes,
        save: (saved) => saveFile(file, saved),
        ended: (code, outLine, errLine) => {
          if (outLine) out.push(outLine);
          if (errLine) err.push(errLine);
          end(code);
        },
        // The first frame draws in the run's code page, which the program
        // has taken from its arguments by then.
        present: keys.present && ((cells, cursor) => {
          if (!fontChosen) chooseFont(keys.codePage, program);
          fontChosen = true;
          keys.present(cells, cursor);
        }),
        nextEvent: keys.nextEvent,
      };
      const program = {
        arguments: args,
        print: (line) => out.push(line),
        printErr: (line) => err.push(line),
        stdin: () => (at < bytes.length ? bytes[at++] : null),
        tnv,
        instantiateWasm(imports, receive) {
          compiled.then((module) => WebAssembly.instantiate(module, imports))
            .then((instance) => receive(instance))
            .catch((error) => end(-1, String(error)));
          return {};
        },
        onExit: (code) => end(code),  // an end before the first wait (a usage error)
        onAbort: (what) => end(-1, String(what)),
      };
      TnveditProgram(program).catch((error) => end(-1, String(error)));
    });
  }

  function setState(state) {
    session.state = state;
    document.body.dataset.state = state;
    $('opening').hidden = state !== 'idle';
    $('after').hidden = state !== 'ended' && state !== 'error';
    $('edit-again').hidden = state !== 'ended';
    $('commands').hidden = !session.file || state === 'editing' || state === 'idle';
    $('code-page').disabled = state === 'editing';  // a choice counts from the next start
    fit();
  }

  function showReport(text) {
    $('report').textContent = text;
    $('report').hidden = !text;
  }

  // The line over the dimmed last screen: what happened, what next.
  function showAfter() {
    if (!session.saved) setFileState('stopped: nothing was saved');
    const words = session.fileWords;
    $('after-words').textContent = `${words[0].toUpperCase()}${words.slice(1)}.`;
    $('after-next').textContent = session.state === 'ended' ?
      'Next: edit it again, start again, or open another file; below, the file as JSON and ' +
      'its problems.' : 'Next: start again, or open another file.';
  }

  async function startEditor(file) {
    const run = {};
    Object.assign(session, {run, file, saved: null, events: [], waiting: null, blinkOn: true,
                            shown: null, cells: new Uint8Array(session.cells.length),
                            cursor: {row: 0, column: 0, start: -1, end: -1}});
    showFile(file);
    showReport('');
    $('command-output').textContent = '';
    setState('editing');
    canvas.focus();
    const codePage = chosenCodePage();
    const keys = {
      codePage,  // the font and characters of this run's screen
      present: (cells, cursor) => {
        if (session.run !== run) return;
        session.cells = cells;
        session.cursor = cursor;
        session.blinkOn = true;
        draw();
      },
      nextEvent: () => new Promise((resolve) => {
        if (session.run !== run) return;  // a stale run waits for good: its instance is let go
        session.shown = session.cells;
        if (session.events.length) {
          resolve(session.events.shift());
        } else {
          session.waiting = resolve;
        }
      }),
    };
    const result = await runProgram([`--codepage=${codePage}`, '--', file.name], file, '', keys);
    if (session.run !== run) return;
    session.waiting = null;
    if (result.code !== 0) showReport([result.out, result.err].filter(Boolean).join('\n'));
    setState(result.code === 0 ? 'ended' : 'error');
    showAfter();
    draw();
    $(result.code === 0 ? 'edit-again' : 'again').focus();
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

  // ---- Keys and the copy of the screen --------------------------------------------------

  function isFormField(target) {
    return target !== touchKeys && target instanceof HTMLElement &&
        (target.matches('input, textarea, select, button') || target.isContentEditable);
  }

  // Copies the 25 rows on the screen to the clipboard as text.
  async function copyScreen() {
    const text = TnvScreen.asText(shownCells());
    let done = true;
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      const give = (event) => {
        event.clipboardData.setData('text/plain', text);
        event.preventDefault();
      };
      document.addEventListener('copy', give);
      done = document.execCommand('copy');
      document.removeEventListener('copy', give);
    }
    $('copy-note').textContent = done ? 'Screen copied.' : 'Not copied: select the text below.';
  }

  $('copy-screen').addEventListener('click', copyScreen);

  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey && event.shiftKey && event.code === 'KeyC') {
      event.preventDefault();
      copyScreen();
      return;
    }
    if (session.state !== 'editing' || isFormField(event.target)) return;
    // The browser's and the system's own keys, a touch keyboard's composing
    // (which arrives as input instead), and Tab, which moves between the
    // page's controls (the editor has no use for it).
    if (event.metaKey || event.isComposing || event.key === 'Unidentified' ||
        event.key === 'Process' || event.key === 'Tab') {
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

  // A touch screen's keyboard types into the hidden field a tap focuses.
  touchKeys.addEventListener('beforeinput', (event) => {
    event.preventDefault();
    if (event.inputType === 'insertText' && event.data) push({paste: event.data});
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      push({key: 'Enter', code: 'Enter'});
    }
    if (event.inputType === 'deleteContentBackward') push({key: 'Backspace', code: 'Backspace'});
  });
  // (on the tap's click, after the canvas took the focus, and still within
  // the tap, as a device keyboard asks).
  let tapped = false;
  canvas.addEventListener('pointerdown', (event) => { tapped = event.pointerType === 'touch'; });
  canvas.addEventListener('click', () => {
    if (tapped && session.state === 'editing') touchKeys.focus();
  });

  window.addEventListener('beforeunload', (event) => {
    if (session.state !== 'editing') return;
    event.preventDefault();
    event.returnValue = '';
  });

  // ---- Opening -----------------------------------------------------------------------

  for (const id of ['open-file', 'after-open']) {
    $(id).addEventListener('click', () => $('pick').click());
  }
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

  $('edit-again').addEventListener('click', () => startEditor(session.file));

  $('again').addEventListener('click', () => {
    session.run = null;
    session.file = null;
    session.shown = null;
    session.cells = new Uint8Array(session.cells.length);
    showFile(null);
    showReport('');
    setState('idle');
    draw();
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

  const command = ([name, ...rest], input) =>
    runProgram([name, `--codepage=${chosenCodePage()}`, ...rest], session.file, input);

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

  $('load-json').addEventListener('click', () => $('load-pick').click());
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
    showOutput(result.code === 0 ? {out: 'Applied.', err: ''} : result);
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
                    shape: TnvScreen.cursorShape(session.cursor)}),
    saved: () => (session.saved ? session.saved.slice() : null),
    state: () => session.state,
  });

  window.addEventListener('resize', fit);
  chooseFont();
  setState('idle');
  draw();
})();
