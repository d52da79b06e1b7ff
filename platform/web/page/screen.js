'use strict';
// The editor's screen on the page: the 80 x 25 cells drawn on a canvas in
// the PC's colours with an 8 x 16 font, the canvas fitted to the window, and
// the rows as text (for screen readers and for the clipboard).
const TnvScreen = (() => {
  // The VGA palette, PC colours 0 to 15.
  const VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
  const COLUMNS = 80;
  const ROWS = 25;
  const WIDTH = COLUMNS * 8;
  const HEIGHT = ROWS * 16;
  // A whole scale is taken where it is at least this share of the largest
  // scale that fits: every dot of the font one square of the same size.
  const WHOLE_ENOUGH = 0.8;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const image = context.createImageData(WIDTH, HEIGHT);
  const textCopy = document.getElementById('text-copy');
  let font = null;     // 256 glyphs of 16 bytes, bit 7 the leftmost dot
  let glyphs = null;   // the Unicode character of each byte, for the text

  // The font and the characters of the bytes: the page chooses them (one
  // code page today) before the first draw.
  function useFont(bytes, characters) {
    font = bytes;
    glyphs = characters;
  }

  // The cursor's shape as the editor set it: hidden off the screen; scan
  // lines 5 to 7 of the PC's eight (or the usual shape) an underline.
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

  // Draws `cells` (character and attribute bytes, row by row) with `cursor`
  // ({row, column, start, end}, null for none); `blinkOn` is the blink's phase.
  function draw(cells, cursor, blinkOn) {
    const data = image.data;
    const shape = cursor ? cursorShape(cursor) : 'hidden';
    const [cursorTop, cursorBottom] = cursor ? cursorLines(cursor) : [0, -1];
    for (let row = 0; row < ROWS; row++) {
      for (let column = 0; column < COLUMNS; column++) {
        const at = (row * COLUMNS + column) * 2;
        const attr = cells[at + 1];
        const background = VGA[(attr >> 4) & 7];
        const foreground = (attr & 0x80) && !blinkOn ? background : VGA[attr & 15];
        const hasCursor = shape !== 'hidden' && blinkOn &&
            row === cursor.row - 1 && column === cursor.column - 1;
        for (let y = 0; y < 16; y++) {
          let bits = font[cells[at] * 16 + y];
          if (hasCursor && y >= cursorTop && y <= cursorBottom) bits = 0xFF;
          let p = ((row * 16 + y) * WIDTH + column * 8) * 4;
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
    const text = asText(cells);
    if (textCopy.textContent !== text) textCopy.textContent = text;
  }

  // The 25 rows of `cells` as text, each without its trailing blanks.
  function asText(cells) {
    if (!glyphs) return '';
    const lines = [];
    for (let row = 0; row < ROWS; row++) {
      let line = '';
      for (let column = 0; column < COLUMNS; column++) {
        line += glyphs[cells[(row * COLUMNS + column) * 2]];
      }
      lines.push(line.trimEnd());
    }
    return lines.join('\n');
  }

  // The scale of the canvas, in device pixels a dot, for a room of `width`
  // x `height` device pixels: the largest whole scale where it is near the
  // largest that fits (crisp), else the largest that fits.
  function scaleFor(width, height) {
    const most = Math.min(width / WIDTH, height / HEIGHT);
    const whole = Math.floor(most);
    return whole >= 1 && whole >= most * WHOLE_ENOUGH ? whole : most;
  }

  // Sizes the canvas to fit the page's width and the window's height below
  // its top, leaving `below` CSS pixels for what follows it.
  function fit(below) {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.parentElement;
    const top = box.getBoundingClientRect().top + window.scrollY;
    const width = box.parentElement.clientWidth;
    const height = Math.max(window.innerHeight - top - below, 100);
    const scale = scaleFor(width * ratio, height * ratio);
    canvas.style.width = `${Math.floor(WIDTH * scale) / ratio}px`;
    canvas.style.height = `${Math.floor(HEIGHT * scale) / ratio}px`;
  }

  return {COLUMNS, ROWS, canvas, useFont, draw, asText, fit, cursorShape};
})();
