// CPly: a PLY polygon file, ASCII or binary of either byte order, read as
// vertices (x, y, z and an optional uchar colour) and face index lists.
//
// Layout read: the vertex element before the face element, each at most
// once; the first three vertex properties are x, y and z, whatever their
// names; a colour is read when the property named "red" is the fourth or
// later and it and the two after it are uchar. The face's index list is its
// list named "vertex_indices" or "vertex_index", else its only list. Every
// other face property (scalars and lists, before or after the index list)
// and every other element standing before the last one the model needs is
// read past; elements after it are not read. Refused: a list in the vertex
// element, a face element with no index list or with several lists none of
// them named so, a property of an unknown type or a malformed property line
// in an element that is read, the face element before the vertex element,
// an element count that no int holds, a missing format: false, the object
// empty, and one line naming the reason and the file.
//
// Counts are checked against the bytes after the header before anything is
// allocated (exactly for records of fixed size; lists from below, by their
// count words), and every list count against the bytes or tokens that
// follow it. Out-of-range indices are dropped and faces left with fewer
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

namespace detail {
struct SPlyElement;
struct SPlyProp;
} // namespace detail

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
    // The body after the header, as the vertex records then the face records
    // whose only property is the index list, as many as the header last
    // read by Open announced. types: the vertex property types; colorPos: the index of
    // the red property, -1 for none. False for a record that does not fit
    // the header, with "[CPly::ReadAscii] <reason>.".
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
    // Skips n bytes; *done, when given, is set to the bytes skipped. False
    // when the stream ends first.
    bool Skip(std::istream& is, int64_t n, int64_t* done = nullptr);
    // The elements of the body in file order, up to the last one read:
    // vertex records with the property types and colour position given,
    // face records by their index list, all others read past. False with
    // *why saying what failed.
    bool ReadAsciiBody(std::istream& is, const std::vector<detail::SPlyElement>& elements,
                       const std::vector<EDataType>& types, int colorPos, std::string* why);
    bool ReadBinaryBody(std::istream& is, const std::vector<detail::SPlyElement>& elements,
                        const std::vector<EDataType>& types, int colorPos, std::string* why);
    bool ReadBinaryFaces(std::istream& is, const detail::SPlyElement& face, std::string* why);
    // Reads past the records of an element that holds a list.
    bool SkipBinaryRecords(std::istream& is, const detail::SPlyElement& e, std::string* why);
    // Reads past one property of record r of element e: a scalar, or a
    // list's count and as many values. False with *why when the stream ends
    // first or the count is below 0.
    bool SkipBinaryProp(std::istream& is, const detail::SPlyProp& p, const detail::SPlyElement& e, int64_t r,
                        std::string* why);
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
