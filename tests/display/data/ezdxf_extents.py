#!/usr/bin/python3
"""The extents of a DXF drawing as ezdxf sees it.

extents FILE    reads FILE and prints "x0 y0 x1 y1", the box of every entity
                of the model space, the shapes of block references as ezdxf
                draws them (an arc of a block inserted with unequal scales is
                an elliptical arc there).
"""
import sys

import ezdxf
from ezdxf import bbox

if __name__ == "__main__":
    if sys.argv[1] == "extents":
        doc = ezdxf.readfile(sys.argv[2])
        box = bbox.extents(doc.modelspace(), fast=False)
        print("%.9g %.9g %.9g %.9g" % (box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y))
