#!/usr/bin/env python3
"""The UI's fonts cut down to the characters the game draws.

Every text the game can put on screen is written in three places: the string values of the
content files (content/**/*.json: labels, messages, vehicle and course names), the string
literals of the code (src/: messages, formatted numbers, notices) and the translations of both
in the language catalogues (content/locale/*.po, their msgstr texts). This tool collects the
characters of all three, adds printable ASCII (numbers, cash, times and the names of keys are made
at run time from it) and the replacement character that stands in for bad UTF-8, and cuts
DejaVu Sans and DejaVu Sans Bold down to them with pyftsubset.

    glyph_subset.py --out DIR            write DIR/DejaVuSans.ttf and DIR/DejaVuSans-Bold.ttf
    glyph_subset.py --chars              print the characters, one code point a line (U+XXXX c)
    glyph_subset.py --check DIR          exit 1 naming every collected character a font in DIR lacks

Options: --source ROOT (the checkout; default: two folders up), --fonts DIR (the full fonts;
default: Debian's fonts-dejavu-core folder).
"""
import argparse
import json
import os
import re
import subprocess
import sys

FONTS = ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf")
DEFAULT_FONT_DIRS = ("/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu")


def json_strings(value, out):
    """The string values of a JSON document (object keys are names, never drawn)."""
    if isinstance(value, str):
        out.append(value)
    elif isinstance(value, list):
        for v in value:
            json_strings(v, out)
    elif isinstance(value, dict):
        for v in value.values():
            json_strings(v, out)


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def unescape(body):
    """A C++ string literal's text with its escapes worked out (\\uXXXX, \\U, \\x, octal)."""
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 >= len(body):
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e == "u" or e == "U":
            n = 4 if e == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + n], 16)))
            i += 2 + n
        elif e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            # A \x byte is part of a UTF-8 sequence written out by hand: keep the byte.
            out.append(chr(0xDC00 + int(m.group(0), 16)) if int(m.group(0), 16) >= 0x80 else chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES.get(e, e))
            i += 2
    text = "".join(out)
    # Hand-written UTF-8 bytes (surrogate-escaped above) back into characters.
    if any(0xDC80 <= ord(ch) <= 0xDCFF for ch in text):
        text = text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    return text


def cpp_strings(text):
    """The string literals of a C++ source, comments and character literals skipped."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "'" and not (i > 0 and (text[i - 1].isalnum())):  # 1'000 is a digit separator
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            raw = re.search(r'R$', text[max(0, i - 1):i])
            if raw:
                m = re.match(r'"([^ ()\\\t\n]{0,16})\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i)
                out.append(text[i + len(m.group(0)):end])
                i = end + len(m.group(1)) + 2
                continue
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(unescape(text[i + 1:j]))
            i = j + 1
        else:
            i += 1
    return out


def po_strings(text):
    """The translations of a language catalogue: every msgstr (and msgstr[n]) text, its
    continuation lines joined, apart from the header's (the entry whose msgid is empty)."""
    out, entry, key = [], {}, None

    def finish():
        if entry.get("msgid", "") != "":
            out.extend(v for k, v in entry.items() if k.startswith("msgstr"))
        entry.clear()

    for line in text.splitlines():
        line = line.strip()
        m = re.match(r'(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+"(.*)"$', line)
        if m:
            if m.group(1) in ("msgctxt", "msgid") and any(k.startswith("msgstr") for k in entry):
                finish()
            key = m.group(1)
            entry[key] = unescape(m.group(2))
        elif line.startswith('"') and line.endswith('"') and len(line) >= 2 and key in entry:
            entry[key] += unescape(line[1:-1])
        elif not line or line.startswith("#"):
            if any(k.startswith("msgstr") for k in entry):
                finish()
            key = None
    finish()
    return out


def collect(root):
    """Every character the game can draw, as a sorted list of code points."""
    chars = set(range(0x20, 0x7F)) | {0xFFFD}
    texts = []
    for folder, _, files in os.walk(os.path.join(root, "content")):
        for f in sorted(files):
            if f.endswith(".json"):
                with open(os.path.join(folder, f), encoding="utf-8") as fh:
                    json_strings(json.load(fh), texts)
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for f in sorted(files):
            if f.endswith((".cpp", ".h", ".inc")):
                with open(os.path.join(folder, f), encoding="utf-8") as fh:
                    texts.extend(cpp_strings(fh.read()))
    locale = os.path.join(root, "content", "locale")
    for f in sorted(os.listdir(locale)) if os.path.isdir(locale) else []:
        if f.endswith(".po"):
            with open(os.path.join(locale, f), encoding="utf-8") as fh:
                texts.extend(po_strings(fh.read()))
    for t in texts:
        chars.update(ord(ch) for ch in t if ord(ch) >= 0x20 and not 0xD800 <= ord(ch) <= 0xDFFF)
    return sorted(chars)


def font_dir(given):
    for d in ([given] if given else DEFAULT_FONT_DIRS):
        if d and all(os.path.exists(os.path.join(d, f)) for f in FONTS):
            return d
    sys.exit("glyph_subset: no DejaVu Sans fonts in %s (install fonts-dejavu-core)" % (given or " or ".join(DEFAULT_FONT_DIRS)))


def missing(font_path, chars):
    # Through fonttools' own command, which runs on the interpreter it was installed for.
    xml = subprocess.run(["ttx", "-q", "-t", "cmap", "-o", "-", font_path], check=True, capture_output=True, text=True).stdout
    cmap = {int(c, 16) for c in re.findall(r'<map code="(0x[0-9a-fA-F]+)"', xml)}
    return [c for c in chars if c not in cmap]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(here)))
    ap.add_argument("--fonts")
    g = ap.add_mutually_exclusive_group(required=True)
    g.add_argument("--out")
    g.add_argument("--chars", action="store_true")
    g.add_argument("--check")
    a = ap.parse_args()
    chars = collect(a.source)
    if a.chars:
        for c in chars:
            print("U+%04X %s" % (c, chr(c) if c > 0x20 else "(space)"))
        return 0
    if a.check:
        bad = 0
        for f in FONTS:
            for c in missing(os.path.join(a.check, f), chars):
                print("%s: no glyph for U+%04X %s" % (f, c, chr(c)))
                bad += 1
        return 1 if bad else 0
    src = font_dir(a.fonts)
    os.makedirs(a.out, exist_ok=True)
    unicodes = ",".join("%04X" % c for c in chars)
    for f in FONTS:
        # Kerning and the hinting instructions stay (the UI is drawn with SDL_ttf's light hinting).
        subprocess.run(["pyftsubset", os.path.join(src, f), "--unicodes=" + unicodes, "--output-file=" + os.path.join(a.out, f),
                        "--layout-features=*", "--hinting", "--name-IDs=*", "--notdef-outline", "--glyph-names", "--drop-tables+=FFTM"], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
