// Connector settings carried by every mesh (CMesh<float>::SetConnector).
//
// When a mesh is cut for 3D printing the two parts can receive connectors on
// their new cut faces: a peg on one part entering a recess in the other (odd
// kinds), or a recess in both parts and a separate key (even kinds). The mesh
// only stores the settings; the connector generators read them.
//
// Part A of a cut lies on the side into which the cut plane's normal points
// (the first output of a split, its cut face looking against the normal);
// part B lies on the other side.
#pragma once

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Kind of connector. Other values make no connector bodies; the type is an
// int, so any int value is a valid setting.
enum EConnectorType : int {
    ConnNone = 0,     // no connectors (the default)
    ConnPeg = 1,      // peg and recess, straight walls leaning by the taper
    ConnKey = 2,      // recess in both parts and a separate key
    ConnCrownPeg = 3, // as ConnPeg, the peg full height only at its corners
    ConnCrownKey = 4, // as ConnKey, both key halves crowns
    ConnConePeg = 5,  // as ConnPeg, far end narrowed toward the centre
    ConnConeKey = 6   // as ConnKey, with the narrowing of ConnConePeg
};

// Outline of a connector. Any other value counts as 4 corners for the
// polygonal (non-native) connectors.
enum EConnectorShape : int {
    ShapeTriangle = 0,   // regular 3-gon
    ShapeSquare = 1,     // regular 4-gon (the default)
    ShapePentagon = 2,   // regular 5-gon
    ShapeHexagon = 3,    // regular 6-gon
    ShapeOctagon = 4,    // regular 8-gon
    ShapeCircle = 5,     // regular 36-gon
    ShapeFlatCircle = 6, // 24 corners of a 36-gon (0 to 230 degrees) closed by a chord
    ShapeNative = 7      // the section itself, shrunk; a square when that fails
};

// The eight connector settings of a mesh, in the order of the arguments of
// CMesh<float>::SetConnector, with their defaults.
struct SConnectorSettings {
    EConnectorType type = ConnNone;
    EConnectorShape shape = ShapeSquare;
    int maxCount = 0;        // most polygonal connectors on one region; <= 0: no limit
    float size = 0.0f;       // nominal size (placement pitch) in model units; > 0 to make any
    double depthRatio = 0.0; // recess depth / peg height as a multiple of the size; != 0 to make any
    float fitOffset = 0.0f;  // added to peg and key outlines, taken from recess outlines
    float taper = 0.0f;      // far-end corner shift for kinds 1 to 4
    int spacing = 1;         // least distance between connectors in sizes; never below 1
};

// True when the segment seg[0]-seg[1] meets (touching included) one of the
// whole triangles of the soup of count floats; false for fewer than 9.
bool IntsecSegSoup(const CPt3D<float> seg[2], const float* soup, int count);

} // namespace VOQ
