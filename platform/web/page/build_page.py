#!/usr/bin/env python3
"""Makes the editor's one self-contained page: the program (emscripten's
script with the WebAssembly inside), the page's own script and style, and
the 8 x 16 fonts (each code page's own where there is one, and a Unicode
one for the others), all inlined into page.html, under a
Content-Security-Policy that lets the page run only its own inline scripts
and style and reach nothing outside itself."""
import argparse
import base64
import gzip
import hashlib
import json
import re
import subprocess
import sys
import tempfile


def font_bytes(pcf_gz):
    """The 256 glyphs of an 8 x 16 font of a code page in its order, 16 bytes
    a glyph, one byte a scan line from the top, bit 7 the leftmost dot."""
    glyphs = font_glyphs(pcf_gz)
    if ord("A") not in glyphs:
        sys.exit(f"build_page: no glyph for 'A' in {pcf_gz}")
    return b"".join(glyphs.get(code, bytes(16)) for code in range(256))


def unicode_glyphs(pcf_gz):
    """The glyphs of an 8 x 16 Unicode font, each of the Basic Multilingual
    Plane as its code point (2 bytes, high first) and its 16 scan lines."""
    glyphs = font_glyphs(pcf_gz)
    if ord("\u0416") not in glyphs:
        sys.exit(f"build_page: no Cyrillic in {pcf_gz}")
    return b"".join(code.to_bytes(2, "big") + glyphs[code]
                    for code in sorted(glyphs) if 0 < code < 0x10000)


def font_glyphs(pcf_gz):
    """The glyphs of an 8 x 16 font by their encoding, 16 bytes each."""
    with tempfile.NamedTemporaryFile(suffix=".pcf") as pcf:
        pcf.write(gzip.decompress(open(pcf_gz, "rb").read()))
        pcf.flush()
        bdf = subprocess.run(["pcf2bdf", pcf.name], check=True, capture_output=True,
                             text=True, errors="replace").stdout
    ascent = 12
    glyphs = {}
    code = None
    box = None
    rows = None
    for line in bdf.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "FONT_ASCENT":
            ascent = int(words[1])
        elif words[0] == "ENCODING":
            code = int(words[1])
        elif words[0] == "BBX":
            box = [int(w) for w in words[1:5]]
        elif words[0] == "BITMAP":
            rows = []
        elif words[0] == "ENDCHAR":
            if code is not None and code >= 0 and box and rows is not None:
                width, height, _, y_offset = box
                top = ascent - (height + y_offset)
                glyph = bytearray(16)
                for i, bits in enumerate(rows):
                    y = top + i
                    if 0 <= y < 16:
                        glyph[y] = bits
                glyphs[code] = bytes(glyph)
            code, box, rows = None, None, None
        elif rows is not None:
            value = int(words[0], 16)
            # A row of an 8-dot glyph is one byte; wider rows keep their first 8 dots.
            rows.append((value >> (len(words[0]) * 4 - 8)) & 0xFF)
    return glyphs


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--font", required=True, action="append",
                        help="N=FONT: code page N's own 8 x 16 font (437 the first)")
    parser.add_argument("--unicode-font", required=True,
                        help="the 8 x 16 Unicode font, for the code pages without one")
    parser.add_argument("--page", required=True)
    parser.add_argument("--font-licence", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    program = open(args.program, encoding="utf-8").read()
    # The WebAssembly is handed to the program by the page (compiled once for
    # every run), not fetched from the data: address the program holds. The
    # page holds it gzipped (a third of its size), in base64.
    found = re.search(r"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)", program)
    if not found:
        sys.exit("build_page: no WebAssembly inside the program")
    wasm = gzip.compress(base64.b64decode(found.group(1)), compresslevel=9, mtime=0)
    program = program[:found.start(1)] + program[found.end(1):]
    # The screen's script, then the page's, as one.
    script = "".join(open(f"{args.page}/{name}", encoding="utf-8").read()
                     for name in ("screen.js", "page.js"))
    script = script.replace("@WASM@", base64.b64encode(wasm).decode())
    fonts = {}
    for given in args.font:
        number, path = given.split("=", 1)
        fonts[number] = base64.b64encode(font_bytes(path)).decode()
    script = script.replace("@FONT@", fonts.pop("437"))
    script = script.replace("@CODE_PAGE_FONTS@", json.dumps(fonts))
    script = script.replace("@UNICODE_FONT@",
                            base64.b64encode(unicode_glyphs(args.unicode_font)).decode())
    script = script.replace("@VERSION@", args.version)
    style = open(f"{args.page}/page.css", encoding="utf-8").read()
    # Nothing may close the script early.
    for text in (program, script):
        if "</script" in text.lower():
            sys.exit("build_page: a script holds </script")
    policy = ("default-src 'none'; "
              f"script-src {sha256(program)} {sha256(script)} 'wasm-unsafe-eval'; "
              f"style-src {sha256(style)}; img-src blob:; "
              "connect-src 'none'; form-action 'none'; base-uri 'none'")
    page = open(f"{args.page}/page.html", encoding="utf-8").read()
    # The font's copyright and licence travel with it, inside the page.
    licence = open(args.font_licence, encoding="utf-8").read().replace("--", "- -")
    for key, value in (("@POLICY@", policy), ("@VERSION@", args.version),
                       ("@FONT_LICENCE@", licence)):
        page = page.replace(key, value)
    # The three inlined last: their text is never searched for the keys above.
    before, rest = page.split("@STYLE@")
    middle, rest = rest.split("@PROGRAM@")
    between, after = rest.split("@SCRIPT@")
    with open(args.out, "w", encoding="utf-8") as out:
        out.write(before + style + middle + program + between + script + after)


if __name__ == "__main__":
    main()
