// CPly: a PLY polygon file, ASCII or binary of either byte order, read as
// vertices (x, y, z and an optional uchar colour) and face index lists.
//
// Accepted layout: the header, the vertex element first, then the face
// element whose only property is the index list, then any other elements
// (which are not read). The first three vertex properties are x, y and z,
// whatever their names; a colour is read when the property named "red" is
// the fourth or later and it and the two after it are uchar. Anything else
// (a list in the vertex element, further face properties, elements before
// vertex or face, unknown types, a missing format) is refused: false, the
// object empty, and one line naming the reason and the file.
//
// Counts are checked against the bytes after the header before anything is
// allocated. Out-of-range indices are dropped and faces left with fewer
// than 3 vertices too. Faces with a NaN or infinite coordinate are left out
// of Export, and Open says how many.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "voq/figure/FigTypes.h"
#include "voq/figure/detail/FaceList.h"
#include "voq/foundation/Color.h"
#include "voq/geometry3d/Poly3D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Tri3D.h"

namespace VOQ {

class CPly {
public:
    CPly() = default;
    CPly(const CPly& other);
    CPly& operator=(const CPly& other);

    // Reads the file. "[CPly::Open] Failed to open: <path>" and false when
    // it cannot be opened; "[CPly::Open] No "ply" line in the header: <path>"
    // and false, the object unchanged, when no header line begins with
    // "ply"; "[CPly::Open] <reason>: <path>" and false, the object empty,
    // when the file is refused or cut short.
    bool Open(const wchar_t* path);
    // EDataType of a PLY type name ("char"/"int8" 1 ... "double"/"float64"
    // 8); 0 for any other name.
    static EDataType GetDataType(const std::string& name);
    // The body after the header. types: the vertex property types; colorPos:
    // the index of the red property, -1 for none. False for a record that
    // does not fit the header, with "[CPly::ReadAscii] <reason>.".
    bool ReadAscii(std::istream& is, const std::vector<EDataType>& types, int colorPos);
    // listTypes: the face list's count type and index type. False when the
    // file ends before the last record, with "[CPly::ReadBinary] <reason>.".
    bool ReadBinary(std::istream& is, const std::vector<EDataType>& types, int colorPos,
                    const EDataType* listTypes);
    // One binary value of the type in the object's byte order (read through
    // a block buffer kept for the stream); 0 for an unknown type or when the
    // stream has no more bytes. GetInt truncates floats toward zero; a NaN or
    // a value beyond the int range gives -1.
    float GetFloat(std::istream& is, EDataType type);
    int GetInt(std::istream& is, EDataType type);
    // As CObj::Export, colours from the vertex colours.
    void Export(std::vector<CPt3D<float>>* points, std::vector<CTri3D<float>>* tris,
                std::vector<CPoly3D<float>>* polys, std::vector<SColor>* colors) const;
    void Clear();

    int Format() const { return m_format; } // -1 not set, 0 ASCII, 1 little-, 2 big-endian
    int VertexCount() const { return static_cast<int>(m_vtx.size()); }
    int FaceCount() const { return static_cast<int>(m_faces.Count()); }
    // What Open read, for builders that take it without the copies of
    // Export.
    const std::vector<CPt3D<float>>& Vertices() const { return m_vtx; }
    const std::vector<SColor>& VertexColors() const { return m_vtxColor; }
    const detail::SFaceList& Faces() const { return m_faces; }

private:
    // Makes n bytes available in the block buffer; false when the stream
    // ends first.
    bool Need(std::istream& is, size_t n);
    const unsigned char* Take(std::istream& is, size_t n);
    // The n bytes of the next value: in the block buffer for the stream it
    // serves, else read into b; null when n is 0 or the stream ends first.
    const unsigned char* Bytes(std::istream& is, int n, unsigned char* b);
    // ReadAscii and ReadBinary without their message: *why says what failed.
    bool ReadAsciiBody(std::istream& is, const std::vector<EDataType>& types, int colorPos, std::string* why);
    bool ReadBinaryBody(std::istream& is, const std::vector<EDataType>& types, int colorPos,
                        const EDataType* listTypes, std::string* why);
    float DecodeFloat(const unsigned char* p, EDataType type) const;
    int DecodeInt(const unsigned char* p, EDataType type) const;

    int m_format = -1;
    std::vector<CPt3D<float>> m_vtx;
    std::vector<SColor> m_vtxColor; // empty or one a vertex
    detail::SFaceList m_faces;
    int64_t m_vtxDecl = 0;  // vertex records the header announces
    int64_t m_faceDecl = 0; // face records the header announces

    // Block buffer of the binary body (not part of the value).
    std::vector<unsigned char> m_blk;
    size_t m_blkPos = 0;
    size_t m_blkEnd = 0;
    const std::istream* m_blkStream = nullptr;
};

} // namespace VOQ
