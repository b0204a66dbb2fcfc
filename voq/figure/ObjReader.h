// CObj: a Wavefront OBJ file with the materials of its MTL file, read as
// vertices (with optional vertex colours), faces and one colour a face.
//
// Read: "v" (x y z, and a colour 0..1 in the last three tokens of a line of
// 7 tokens or more), "vt", "f" (1-based or negative vertex indices; the
// texture part counts only under a textured material), "mtllib" and
// "usemtl". Every other line is ignored. Bad indices and faces left with
// fewer than 3 vertices are dropped; unparsable numbers read 0. Faces with a
// NaN or infinite coordinate are left out of Export, and Open says how many.
//
// A face takes the diffuse colour of its material, or the average of the
// texture pixels at its corners. Each material library is read once an
// Open and each texture image decoded once, however often and under
// whatever spelling the lines name them; materials naming one image share
// its pixels. Faces read before the first material library, or under no
// material list, take white when other faces have colours, so face colours
// are empty or one a face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <wx/image.h>

#include "voq/figure/detail/FaceList.h"
#include "voq/foundation/Color.h"
#include "voq/geometry3d/Poly3D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Tri3D.h"

namespace VOQ {

// One material: name, diffuse colour, texture image (copies share pixels).
struct SMtl {
    std::string name;
    SColor color;
    wxImage image;

    // Empty name, black, no image.
    void Clear();
};

// What one CObj::Open read besides the OBJ file: the material libraries read
// (a name of no file once a spelling) and the texture images decoded.
struct SObjReadCounts {
    int64_t libraryReads = 0;
    int64_t imageDecodes = 0;
};

class CObj {
public:
    CObj() = default;
    CObj(const CObj&) = default;
    CObj& operator=(const CObj&) = default;

    // Reads the file. "[CObj::Open] Failed to open: <path>" and false, the
    // object unchanged, when it cannot be opened. With counts, *counts
    // receives what the read took from other files.
    bool Open(const wchar_t* path, SObjReadCounts* counts = nullptr);
    // Reads an MTL file into *mtls (replaced). "[CObj::OpenMTL] Failed to
    // open: <path>" and false with an empty list when it cannot be opened.
    // "Kd" channels are the value times 255 held to 0..255 (NaN 0); a "Kd"
    // with one value is grey. "map_Kd" and "map_Ka" load the image, each
    // image file once: materials naming one file share its pixels. Images
    // are PNG, JPEG, BMP, GIF, TIFF or TGA files, of at most 8192 x 8192
    // pixels all together; one whose header declares more than the earlier
    // images leave is left out ("[CObj::OpenMTL] Texture image of more than
    // <n> pixels left out: <path>", after earlier images "Texture images of
    // more than <n> pixels in all left out"), as is one that
    // cannot be opened, is of none of these types, or whose header is cut
    // short or one the GUI library cannot decode safely ("[CObj::OpenMTL]
    // Texture image left out, <reason>: <path>").
    static bool OpenMTL(const wchar_t* path, std::vector<SMtl>* mtls);
    // Faces of 3 vertices as triangles, longer ones as polygons, in file
    // order, after the loose points (vertices no face uses). Colours, in the
    // order points, triangle corners, polygon corners: from the face
    // colours when there are any (loose points then white, or their vertex
    // colour), else from the vertex colours, else none. Outputs emptied
    // first.
    void Export(std::vector<CPt3D<float>>* points, std::vector<CTri3D<float>>* tris,
                std::vector<CPoly3D<float>>* polys, std::vector<SColor>* colors) const;
    void Clear();

    int VertexCount() const { return static_cast<int>(m_vtx.size()); }
    int FaceCount() const { return static_cast<int>(m_faces.Count()); }
    // What Open read, for builders that take it without the copies of
    // Export.
    const std::vector<CPt3D<float>>& Vertices() const { return m_vtx; }
    const std::vector<SColor>& VertexColors() const { return m_vtxColor; }
    const std::vector<SColor>& FaceColors() const { return m_faceColor; }
    const detail::SFaceList& Faces() const { return m_faces; }

private:
    std::vector<CPt3D<float>> m_vtx;
    std::vector<SColor> m_vtxColor;  // empty or one a vertex
    std::vector<SColor> m_faceColor; // empty or one a face
    detail::SFaceList m_faces;
};

} // namespace VOQ
