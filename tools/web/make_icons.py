#!/usr/bin/env python3
"""The browser version's home-screen icons, drawn from the game's own icon (packaging/patrol.svg).

    make_icons.py SVG OUTDIR

writes icon-192.png, icon-512.png (the icon as drawn), icon-maskable-512.png (the art inside the
middle 80 %, on the icon's background, for launchers that cut their own shape) and
apple-touch-icon.png (180 px). The icon is drawn with a few shapes, and only those are read:
rect (x, y, width, height, rx), circle (cx, cy, r) and path (M, L, H, V, Z in absolute
coordinates), each with a plain fill colour. Edges are smoothed by 4x4 samples a pixel. Python's
standard library only.
"""
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def colour(text):
    text = text.strip().lstrip("#")
    if len(text) == 3:
        text = "".join(c * 2 for c in text)
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def num(el, name, default=0.0):
    return float(el.get(name, default))


def polygon(d):
    """The points of a path of straight lines (M, L, H, V, Z; absolute)."""
    pts, x, y = [], 0.0, 0.0
    for cmd, args in re.findall(r"([MLHVZmlhvz])([^MLHVZmlhvz]*)", d):
        v = [float(a) for a in re.findall(r"-?\d*\.?\d+", args)]
        if cmd in "ML":
            for i in range(0, len(v), 2):
                x, y = v[i], v[i + 1]
                pts.append((x, y))
        elif cmd == "H":
            for a in v:
                x = a
                pts.append((x, y))
        elif cmd == "V":
            for a in v:
                y = a
                pts.append((x, y))
        elif cmd in "Zz":
            pass
        else:
            raise SystemExit("make_icons: path command %s is not drawn (absolute M L H V Z only)" % cmd)
    return pts


def inside_polygon(pts, px, py):
    hit = False
    for i in range(len(pts)):
        (x1, y1), (x2, y2) = pts[i], pts[i - 1]
        if (y1 > py) != (y2 > py) and px < (x2 - x1) * (py - y1) / (y2 - y1) + x1:
            hit = not hit
    return hit


def shapes(svg_path):
    root = ET.parse(svg_path).getroot()
    vb = [float(v) for v in root.get("viewBox", "0 0 %s %s" % (root.get("width"), root.get("height"))).split()]
    out = []
    for el in root.iter():
        tag = el.tag.split("}")[-1]
        fill = el.get("fill")
        if tag not in ("rect", "circle", "path") or not fill or fill == "none":
            continue
        c = colour(fill)
        if tag == "rect":
            x, y, w, h, r = num(el, "x"), num(el, "y"), num(el, "width"), num(el, "height"), num(el, "rx")
            r = min(r, w / 2, h / 2)

            box = (x, y, x + w, y + h)

            def test(px, py, x=x, y=y, w=w, h=h, r=r):
                cx = min(max(px, x + r), x + w - r)
                cy = min(max(py, y + r), y + h - r)
                return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        elif tag == "circle":
            cx, cy, r = num(el, "cx"), num(el, "cy"), num(el, "r")
            box = (cx - r, cy - r, cx + r, cy + r)

            def test(px, py, cx=cx, cy=cy, r=r):
                return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        else:
            pts = polygon(el.get("d", ""))
            box = (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))

            def test(px, py, pts=pts):
                return inside_polygon(pts, px, py)
        out.append((test, c, box))
    return vb, out


def draw(vb, art, size, inset=0.0, background=None):
    """RGBA rows of the icon at size x size; `inset` shrinks the art towards the middle."""
    n = 4
    scale = (vb[2] / size) / (1.0 - 2 * inset)
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(n):
                for si in range(n):
                    px = vb[0] + ((i + (si + 0.5) / n) - size * inset) * scale
                    py = vb[1] + ((j + (sj + 0.5) / n) - size * inset) * scale
                    c = background
                    for test, col, (x0, y0, x1, y1) in reversed(art):  # the topmost shape that covers the sample
                        if x0 <= px <= x1 and y0 <= py <= y1 and test(px, py):
                            c = col
                            break
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            k = n * n
            a = acc[3] / k
            if a > 0:
                row += bytes((round(acc[0] / (acc[3] / 255)), round(acc[1] / (acc[3] / 255)), round(acc[2] / (acc[3] / 255)), round(a)))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    size = len(rows)
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    vb, art = shapes(sys.argv[1])
    out = sys.argv[2]
    # The maskable icon: the first shape (the icon's rounded background) fills the whole square.
    background = art[0][1] if art else (0, 0, 0)
    write_png(out + "/icon-192.png", draw(vb, art, 192))
    write_png(out + "/icon-512.png", draw(vb, art, 512))
    write_png(out + "/icon-maskable-512.png", draw(vb, art[1:], 512, inset=0.1, background=background))
    write_png(out + "/apple-touch-icon.png", draw(vb, art[1:], 180, inset=0.06, background=background))


if __name__ == "__main__":
    main()
