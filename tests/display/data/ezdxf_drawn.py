#!/usr/bin/python3
"""What ezdxf draws of a DXF drawing's model space, shape by shape.

drawn FILE      reads FILE and prints one line "TYPE x0 y0 x1 y1" per entity
                it draws, block references taken apart (their blocks'
                entities, nested ones and every cell of columns and rows
                too) and each entity's box in world x and y, seen from above
                whatever plane it lies in; then "extents x0 y0 x1 y1" of
                them all.
"""
import sys

import ezdxf
from ezdxf import bbox, disassemble

if __name__ == "__main__":
    if sys.argv[1] == "drawn":
        doc = ezdxf.readfile(sys.argv[2])
        for e in disassemble.recursive_decompose(doc.modelspace()):
            box = bbox.extents([e], fast=False)
            if box.has_data:
                print("%s %.9g %.9g %.9g %.9g" % (e.dxftype(), box.extmin.x, box.extmin.y, box.extmax.x,
                                                  box.extmax.y))
        box = bbox.extents(doc.modelspace(), fast=False)
        print("extents %.9g %.9g %.9g %.9g" % (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))
