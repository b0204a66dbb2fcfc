#!/usr/bin/python3
"""Independent checks of the DXF files with ezdxf.

make DIR        writes r12.dxf and r2000.dxf, the reader's fixtures, and
                prints one line per entity as ezdxf sees it in r12.dxf.
check FILE      reads FILE, audits it and prints the summary lines the
                tests compare: "audit E F" (errors, fixes), "extmax X Y",
                "layer NAME COLOR" per table entry, "count TYPE N".
bench FILE N    writes an R12 drawing of N entities (lines, arcs, circles and
                polylines on four layers; texts too with a fourth argument
                "texts").
time FILE       prints the seconds ezdxf.readfile takes on FILE.
texts FILE      prints "text LAYER|TEXT" per TEXT entity, its text as ezdxf
                shows it (code page, "\\U+XXXX" escapes and "%%" codes
                decoded), and "layer NAME" per table entry.
recover FILE    reads FILE as ezdxf's recover module does (which decodes the
                "\\U+XXXX" escapes of every string, as CAD programs do),
                audits it and prints "audit E F", "layer NAME COLOR" per table
                entry and "text LAYER|TEXT" per TEXT entity as shown.
"""
import math
import sys
import time

import ezdxf
from ezdxf import recover
from ezdxf.lldxf.encoding import decode_dxf_unicode
from ezdxf.tools.text import plain_text


def fill(msp):
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "A"})
    msp.add_line((10, 0), (10, 10), dxfattribs={"layer": "A", "color": 1})
    msp.add_circle((50, 20), 5, dxfattribs={"layer": "B"})
    msp.add_arc((30, 30), 4, 0, 90, dxfattribs={"layer": "B"})
    msp.add_text("Hi %%uthere%%u", dxfattribs={"layer": "A", "height": 10, "insert": (5, 5)})


def make(folder):
    for version, name in (("R12", "r12.dxf"), ("R2000", "r2000.dxf")):
        doc = ezdxf.new(version)
        doc.layers.new("A", dxfattribs={"color": 3})
        doc.layers.new("B", dxfattribs={"color": 5})
        msp = doc.modelspace()
        fill(msp)
        if version == "R12":
            msp.add_polyline2d([(0, 40), (20, 40), (20, 60)], close=True, dxfattribs={"layer": "B"})
        else:
            msp.add_lwpolyline([(0, 40), (20, 40), (20, 60)], close=True, dxfattribs={"layer": "B"})
            msp.add_ellipse((70, 70), major_axis=(10, 0), ratio=0.5)
        blk = doc.blocks.new(name="SQ", base_point=(1, 1))
        blk.add_line((1, 1), (3, 1))
        msp.add_blockref("SQ", (100, 100))
        doc.saveas(f"{folder}/{name}")
    doc = ezdxf.readfile(f"{folder}/r12.dxf")
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LINE":
            print("LINE", e.dxf.layer, e.dxf.start[0], e.dxf.start[1], e.dxf.end[0], e.dxf.end[1])
        elif t == "CIRCLE":
            print("CIRCLE", e.dxf.layer, e.dxf.center[0], e.dxf.center[1], e.dxf.radius)
        elif t == "ARC":
            print("ARC", e.dxf.layer, e.dxf.center[0], e.dxf.center[1], e.dxf.radius, e.dxf.start_angle,
                  e.dxf.end_angle)
        elif t == "POLYLINE":
            print("POLYLINE", e.dxf.layer, len(list(e.vertices)), int(e.is_closed))
        elif t == "TEXT":
            print("TEXT", e.dxf.layer, e.dxf.height)
        elif t == "INSERT":
            print("INSERT", e.dxf.layer, e.dxf.insert[0], e.dxf.insert[1])


def check(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    print("audit", len(auditor.errors), len(auditor.fixes))
    ext = doc.header.get("$EXTMAX", (0, 0))
    print("extmax %g %g" % (ext[0], ext[1]))
    for layer in doc.layers:
        print("layer", layer.dxf.name, layer.dxf.color)
    counts = {}
    for e in doc.modelspace():
        counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
    for k in sorted(counts):
        print("count", k, counts[k])


def joined(s):
    """s with its surrogate pairs as the letters they spell: the "\\U+XXXX"
    escapes count UTF-16 units."""
    return s.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace")


def letters(s):
    """s with its escapes decoded."""
    return joined(decode_dxf_unicode(s))


def texts(path):
    sys.stdout.reconfigure(encoding="utf-8")
    doc = ezdxf.readfile(path)
    for e in doc.modelspace():
        if e.dxftype() == "TEXT":
            print("text %s|%s" % (letters(e.dxf.layer), plain_text(letters(e.dxf.text))))
    for layer in doc.layers:
        print("layer", letters(layer.dxf.name))


def recovered(path):
    sys.stdout.reconfigure(encoding="utf-8")
    doc, auditor = recover.readfile(path)
    print("audit", len(auditor.errors), len(auditor.fixes))
    for layer in doc.layers:
        print("layer", joined(layer.dxf.name), layer.dxf.color)
    for e in doc.modelspace():
        if e.dxftype() == "TEXT":
            print("text %s|%s" % (joined(e.dxf.layer), plain_text(joined(e.dxf.text))))


def bench(path, n, texts):
    doc = ezdxf.new("R12")
    for name in ("A", "B", "C", "D"):
        doc.layers.new(name)
    msp = doc.modelspace()
    side = int(math.sqrt(n / 8)) + 1
    made = 0
    i = 0
    while made < n:
        x, y = (i % side) * 30.0, (i // side) * 30.0
        layer = "ABCD"[i % 4]
        # a square of four loose lines, a circle hole, an arc, a text and a polyline
        for a, b in (((0, 0), (20, 0)), ((20, 0), (20, 20)), ((20, 20), (0, 20)), ((0, 20), (0, 0))):
            msp.add_line((x + a[0], y + a[1]), (x + b[0], y + b[1]), dxfattribs={"layer": layer})
        msp.add_circle((x + 10, y + 10), 3, dxfattribs={"layer": layer})
        msp.add_arc((x + 25, y + 25), 2, 0, 180, dxfattribs={"layer": layer})
        if texts:
            msp.add_text("P%d" % i, dxfattribs={"layer": layer, "height": 2, "insert": (x + 2, y + 2)})
        else:
            msp.add_line((x + 2, y + 2), (x + 4, y + 2), dxfattribs={"layer": layer})
        msp.add_polyline2d([(x + 22, y), (x + 28, y), (x + 28, y + 6)], dxfattribs={"layer": layer})
        made += 8
        i += 1
    doc.saveas(path)


def timed(path):
    t = time.perf_counter()
    ezdxf.readfile(path)
    print("%.3f" % (time.perf_counter() - t))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "check":
        check(sys.argv[2])
    elif sys.argv[1] == "bench":
        bench(sys.argv[2], int(sys.argv[3]), len(sys.argv) > 4 and sys.argv[4] == "texts")
    elif sys.argv[1] == "texts":
        texts(sys.argv[2])
    elif sys.argv[1] == "recover":
        recovered(sys.argv[2])
    elif sys.argv[1] == "time":
        timed(sys.argv[2])
