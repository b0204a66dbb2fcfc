// CVrml: the face geometry of a VRML 1.0 or 2.0 file: the point lists and
// the coordIndex lists of its IndexedFaceSet nodes, nothing else.
//
// A token scanner, not a VRML parser: it follows "IndexedFaceSet", braces,
// "point", "coordIndex" and the brackets of their lists. Brackets and braces
// are tokens of their own wherever they stand ("point[", "0.5]", "]}"),
// except inside quoted strings. A point is three numbers on one line
// (numbers short of a point before the line's end or the closing bracket are
// passed over); an index list splits faces at -1. The point lists taken are
// those of the face sets' coordinates: in version 1 every point list but a
// TextureCoordinate2's, each serving the IndexedFaceSets after it; in
// version 2 the point lists inside an IndexedFaceSet but a
// TextureCoordinate's, each face set's indices naming its own points only
// (the point lists of other nodes, such as an IndexedLineSet's, are passed
// over). A Coordinate (Coordinate3) node named by DEF, in a face set or in
// other geometry, serves again where "coord USE name" stands in a later face
// set ("USE name" in version 1). A
// negative index other than -1 names no point. A file that ends inside a
// node or a list is cut short and fails; so does one with anything but
// numbers inside a list (the scanner has lost its structure), and one whose
// face set uses coordinates that no earlier Coordinate node defined. Faces with a
// NaN or infinite coordinate are left out of Export, and Open says how
// many.
#pragma once

#include <vector>

#include "voq/figure/detail/FaceList.h"
#include "voq/geometry3d/Poly3D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Tri3D.h"

namespace VOQ {

class CVrml {
public:
    CVrml() = default;
    CVrml(const CVrml&) = default;
    CVrml& operator=(const CVrml&) = default;

    // Reads the file. "[CVrml::Open] Failed to open: <path>" and false, the
    // object unchanged, when it cannot be opened. A header other than
    // "V1.0" or "V2.0" in its second token is read as version 2 with
    // "[CVrml::Open] Unknown VRML version. Treated as V2.0". False, the
    // object empty, with "[CVrml::Open] File ends inside <where>: <path>"
    // when the file ends inside an IndexedFaceSet or a list, and with
    // "[CVrml::Open] \"<token>\" in a point list (line <n>): <path>" (or an
    // index list) for a token in a list that is neither a number nor "]",
    // and with "[CVrml::Open] A face set uses coordinates \"<name>\" that no
    // Coordinate node before it defines (line <n>): <path>".
    bool Open(const wchar_t* path);
    // Faces of exactly 3 valid indices as triangles, of 4 or more as
    // polygons, in file order; faces with an index out of range, shorter
    // faces and faces with a non-finite corner are skipped.
    void Export(std::vector<CTri3D<float>>* tris, std::vector<CPoly3D<float>>* polys) const;
    void Clear();

    int PointCount() const { return static_cast<int>(m_points.size()); }
    int FaceCount() const { return static_cast<int>(m_faces.Count()); }

private:
    bool FaceUsable(size_t f) const;

    std::vector<CPt3D<float>> m_points;
    // Indices already shifted by their block's offset; -1 for one that names
    // no point of its block. Faces may be empty or short.
    detail::SFaceList m_faces;
};

} // namespace VOQ
