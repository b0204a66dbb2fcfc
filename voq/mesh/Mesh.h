// CMesh<float>: the welded triangle mesh on which every mesh operation works.
//
// Built from a triangle soup (nine floats a triangle: x, y, z of its three
// corners) or from points with index triples. Corners that share a position
// exactly (no tolerance; 0 equals -0) are welded into one vertex, triangles
// that collapse are dropped, every face is linked to its three vertices and
// three directed edges, each edge is paired with the edge of the neighbouring
// face across it, the outward flag tells whether face normals
// (v1 - v0) x (v2 - v0) point out of the solid, and the bounding cube of the
// vertices is kept.
//
// Records live in three contiguous vectors (and the vertices' face lists in
// a fourth) and link to each other by pointer; a vector is only resized by an operation that rebuilds every link
// (SetMesh) or empties the mesh (Clear). The index of a vertex, edge or face
// is its place in its vector. A mesh built from a soup holds its vertices in
// ascending (z, y, x) order.
//
// Failures return false (or 0) with one line on std::cerr; nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/mesh/MeshConnector.h"

namespace VOQ {

template <class T> class CMesh;
template <class T> class CPt2D;
template <class T> class CSize2D;
template <class T> class CRing3D;
template <class T> class CPipeMesh;
template <class T> class CRing2D;
template <class T> class CRect;
struct SPrinter;

template <> class CMesh<float> {
public:
    struct SFace;
    struct SEdge;

    // The faces of one vertex, read-only: a window on the mesh's one array of
    // face pointers (the lists of all vertices one after the other), so that
    // a mesh of millions of vertices does not make an allocation for each.
    class CFaceList {
    public:
        using value_type = SFace*;
        using const_iterator = SFace* const*;
        using iterator = const_iterator;

        const_iterator begin() const { return m_first; }
        const_iterator end() const { return m_first + m_size; }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        SFace* operator[](std::size_t i) const { return m_first[i]; }

    private:
        friend class CMesh<float>;
        SFace** m_first = nullptr;
        std::uint32_t m_size = 0;
    };

    // A welded vertex: its position, colour and every face that has it as a
    // corner (each once, in the order the faces were added).
    struct SVertex {
        CPt3D<float> pt;
        SColor color;
        CFaceList faces;

        // Lexicographic on z, then y, then x, as float comparisons.
        bool operator<(const SVertex& v) const { return pt < v.pt; }
        bool operator<(const CPt3D<float>& p) const { return pt < p; }
        // x, y and z each equal as floats; colour and faces are not compared.
        bool operator==(const SVertex& v) const { return pt == v.pt; }
    };

    // A directed edge of a face; pAcross is the face on the other side, null
    // on a boundary edge.
    struct SEdge {
        SVertex* pStart = nullptr;
        SVertex* pEnd = nullptr;
        SFace* pFace = nullptr;
        SFace* pAcross = nullptr;

        // The same two vertices, in either direction.
        bool operator==(const SEdge& e) const
        {
            return (pStart == e.pStart && pEnd == e.pEnd) || (pStart == e.pEnd && pEnd == e.pStart);
        }
        bool operator!=(const SEdge& e) const { return !(*this == e); }
        // The segment from the start to the end position against the plane:
        // the code of IntsecSegPl (-2 degenerate or zero normal, -1 in the
        // plane, 0 no crossing, 1 crossing, 3 start on it, 5 end on it), out
        // written where that function writes it.
        int IntsecPl(const CPt3D<float>& normal, const CPt3D<float>& point, CPt3D<float>* out) const;
        // The per-vertex quality (indexed by the place of the vertex in
        // vertices) at p on the edge, linear by distance between the ends;
        // the start's quality when p is at both ends.
        double GetQualAt(const std::vector<SVertex>& vertices, const std::vector<double>& quality,
                         const CPt3D<float>& p) const;
        // Sets start, end and face; leaves pAcross.
        void Set(SVertex* s, SVertex* e, SFace* f)
        {
            pStart = s;
            pEnd = e;
            pFace = f;
        }
    };

    // A triangle: vertices in winding order; edge k runs from vertex k to
    // vertex (k + 1) % 3 and belongs to this face.
    struct SFace {
        SVertex* pVtx[3] = {nullptr, nullptr, nullptr};
        SEdge* pEdge[3] = {nullptr, nullptr, nullptr};

        void SetVtx(SVertex* a, SVertex* b, SVertex* c)
        {
            pVtx[0] = a;
            pVtx[1] = b;
            pVtx[2] = c;
        }
    };

    // Strict order of edges: by the smaller vertex address, then the larger.
    // The two edges of a shared side compare equivalent.
    struct CmpEdge {
        bool operator()(const SEdge& a, const SEdge& b) const
        {
            const SVertex* a0 = a.pStart < a.pEnd ? a.pStart : a.pEnd;
            const SVertex* a1 = a.pStart < a.pEnd ? a.pEnd : a.pStart;
            const SVertex* b0 = b.pStart < b.pEnd ? b.pStart : b.pEnd;
            const SVertex* b1 = b.pStart < b.pEnd ? b.pEnd : b.pStart;
            return a0 < b0 || (a0 == b0 && a1 < b1);
        }
    };

    // ------------------------------------------------------------ construction

    CMesh();
    // The soup form of SetMesh without colours; connector settings at their
    // defaults.
    CMesh(const float* soup, int count);
    CMesh(const CMesh& other);
    CMesh& operator=(const CMesh& other);
    ~CMesh() = default;

    // Rebuilds the mesh from count floats (whole triangles are used, the rest
    // ignored); colours is null or holds one colour a corner. Triangles with a
    // non-finite coordinate are left out. False, with an empty mesh and
    // default connector settings, when no triangle survives (or memory runs
    // out: "[CMesh::SetMesh] Insufficient memory.\n").
    bool SetMesh(const float* soup, int count, const SColor* colors);
    // Rebuilds the mesh from n points (kept in order, not welded) and m index
    // triples (x, y, z of a CPt3D<int> index vertex 0, 1, 2). Triples with an
    // index outside [0, n) or a repeated index are dropped. False when none is
    // valid.
    bool SetMesh(const CPt3D<float>* points, int n, const CPt3D<int>* faces, int m);
    // Makes this mesh a copy of other, links moved into this mesh. A source
    // without vertices leaves this mesh empty with default connector settings.
    bool SetMesh(const CMesh& other);

    // Sets the outward flag; nothing else changes.
    void SetNormalOutward(bool outward) { m_bOutward = outward; }

    // Exchanges the whole contents of two meshes; records keep their
    // addresses, so every link stays valid. Allocates nothing.
    void Swap(CMesh& other);
    // Empties the mesh: flags false, zero cube, connector settings at their
    // defaults.
    void Clear();

    // Stores the eight connector settings; a spacing below 1 is stored as 1.
    void SetConnector(EConnectorType type, EConnectorShape shape, int maxCount, float size, double depthRatio,
                      float fitOffset, float taper, int spacing);

    // ------------------------------------------------------------ construction steps

    // Welds the vertex records: sorts them by (z, y, x), averages the colours
    // of each run of equal positions (when the colour flag is set; per channel
    // sum / n + 0.5, truncated) and keeps the first record of every run.
    // Records with a NaN coordinate sort last and never weld.
    void PrepareVertex();
    // For every corner i in [first, last) stores in out[i] the first vertex
    // not less than the corner's position (soup floats 3i..3i+2), by binary
    // search over the vertex vector; out must hold at least last entries.
    void FindFaceVtx(const float* soup, std::vector<SVertex*>* out, int first, int last);
    // Sorts the edges by CmpEdge, points each face's edge k at the edge that
    // starts at its vertex k and pairs neighbouring edges of one side two by
    // two. With no edges the mesh is cleared and false returned.
    bool PrepareEdge();
    // True when the mean z of the unit face normals at the first vertex is
    // below that at the last vertex; false with fewer than 4 vertices or when
    // either has no face.
    bool IsNormalOutward() const;
    // Sets the cube to the least and greatest x, y, z of the vertices; all
    // zero without vertices.
    void CalcBoundingCube();

    // ------------------------------------------------------------ queries

    bool IsEmpty() const { return m_vVtx.empty(); }
    bool HasColor() const { return m_bColor; }
    int VertexCount() const { return static_cast<int>(m_vVtx.size()); }
    int FaceCount() const { return static_cast<int>(m_vFace.size()); }
    CCube<float> BoundingCube() const { return m_cube; }

    // The mesh as a soup, face after face, corners 0, 1, 2; with colours
    // (optional) one colour a corner when the mesh has colour, otherwise
    // colours stays empty. Returns the number of floats written.
    int GetCoord(std::vector<float>* soup, std::vector<SColor>* colors) const;
    // Vertex positions in vertex order; returns the vertex count.
    int GetVtx(std::vector<CPt3D<float>>* out) const;
    // Vertex colours in vertex order, whatever the colour flag.
    int GetVtxColor(std::vector<SColor>* out) const;
    // Positions of vertex 0, 1, 2 of every face; returns 3 x faces.
    int GetTriVtx(std::vector<CPt3D<float>>* out) const;
    // Indices of vertex 0, 1, 2 of every face; returns 3 x faces (0 when the
    // mesh has no vertices).
    int GetTriIdx(std::vector<int>* out) const;
    // Surface area (double sums).
    double Area() const;
    // Enclosed volume of a consistently wound closed surface: |sum of the
    // signed tetrahedra (cube centre, v0, v1, v2)|; 0 without faces.
    double Volume() const;

    // ------------------------------------------------------------ edits
    // None re-sorts, welds, re-pairs or re-evaluates the outward flag.

    // Vertex i takes points[i]; nothing when n is below the vertex count.
    void SetVtx(const CPt3D<float>* points, int n);
    // Vertex i takes colors[i] and the colour flag is set; nothing when n is
    // below the vertex count.
    void SetVtxColor(const SColor* colors, int n);
    void Offset(const CPt3D<float>& d);
    // Each coordinate becomes c + (p - c) s on its axis.
    void Rescale(double sx, double sy, double sz, const CPt3D<float>& c);
    // Flips the outward flag and the winding of every face.
    void Reverse();
    // Each vertex becomes c + M (p - c), M row-major 3 x 3.
    void Rotate(const double* m, const CPt3D<float>& c);
    // M = RotationMat(a, b, c) (radians) about the centre of the cube.
    void Rotate(double a, double b, double c);

    // ------------------------------------------------------------ files

    // Writes a binary STL file of the faces. False without a file when the
    // mesh has no faces; on a failure to open or to write
    // "[CMesh::SaveSTL] Failed to save: " + path, the partial file removed.
    bool SaveSTL(const wchar_t* path) const;
    // Size in bytes of that file: 84 + 50 x faces.
    std::int64_t GetSTLFileSize() const;
    // Writes the OBJ text of the mesh ("# VOQ++", v lines with colour when the
    // mesh has colour, f lines with 1-based indices). Every number is written
    // so that it reads back as the same float ("%g" where that does, else
    // the fewest digits that do; a subnormal in all its digits: NumberText);
    // a colour channel is the byte / 255.
    // False without a file when the mesh has no faces; on failure
    // "[CMesh::SaveOBJ] Failed to save: " + path, the partial file removed.
    bool SaveOBJ(const wchar_t* path) const;

    // ------------------------------------------------------------ densification

    // Splits faces at edge midpoints until no edge is longer than length and
    // writes the result as a soup (and, when colors is given and the mesh has
    // colour, one colour a corner, midpoints averaged). An edge whose float
    // midpoint equals one of its ends is not split further; faces with a
    // non-finite coordinate pass unsplit. Returns the number of floats; 0 with
    // empty outputs when length is not positive, memory runs out
    // ("[CMesh::Densify] Insufficient memory.\n") or the output would pass
    // kDensifyMaxTriangles ("[CMesh::Densify] Too many triangles.\n").
    int Densify(double length, std::vector<float>* soup, std::vector<SColor>* colors) const;
    // Beyond this many triangles a soup could no longer be welded back into
    // a mesh in reasonable memory.
    static constexpr int kDensifyMaxTriangles = 50000000;

    // ------------------------------------------------------------ watermark and distance

    // Presses the bitmap (w x h signed bytes, row after row; a pixel is set
    // when greater than 0) into the surface: the mesh is projected along the
    // thinnest axis of its cube onto a grid of cells, the bitmap is laid on a
    // cell well inside the projected surface (chosen at random; the C
    // library's generator is reseeded with the time on every call), and each
    // vertex on a set cell moves along its inward normal by up to
    // kWatermarkDepth of the cube's smallest extent (of the mean extent when
    // the smallest is 0), with a Gaussian fall-off over each blob of the
    // bitmap. Only vertex positions change; the stored cube stays. False with
    // the mesh unchanged when the bitmap is null or empty, the projection
    // plane has no extent, the mesh has no faces, the bitmap misses the grid,
    // or memory runs out ("[CMesh::Watermark] Insufficient memory.\n").
    bool Watermark(const char* bitmap, int w, int h);
    // Fraction of the cube's extent by which a watermark presses in.
    static constexpr float kWatermarkDepth = 0.005f;
    // One unit normal a vertex, in vertex order (the vector is cleared
    // first): the face normals around the vertex weighted by their corner
    // angles. A vertex without faces gets (0, 0, 0). False when the mesh has
    // no faces or memory runs out ("[CMesh::CalcVertexNormal] Insufficient
    // memory.\n").
    bool CalcVertexNormal(std::vector<CPt3D<float>>* normals) const;
    // Distance of this mesh's vertices 0, step, 2 step, ... (a step below 1
    // counts as 1) from the surface of other: for each sample the nearest
    // vertex of other that lies on a face is found, and the least DistPtPy
    // to the faces around it is taken. Both outputs (required) are resized
    // to the number of samples and receive the distances and their squares.
    // Returns the mean distance; -1.0 when either mesh has no vertices (the
    // outputs untouched), other has no faces, or memory runs out
    // ("[CMesh::DistToMesh] Insufficient memory.\n").
    double DistToMesh(const CMesh& other, int step, std::vector<double>* dist,
                      std::vector<double>* dist2) const;

    // ------------------------------------------------------------ plane sections (MeshSection.cpp)

    // The section of the surface by the plane (normal n of any length, point
    // p) as loops of edge crossings in walking order over the surface: a
    // closed loop ends with an exact copy of its first point, an open one
    // runs from a boundary edge to a boundary edge. edges (may be null) gets
    // per loop the edge index of every point, faces (may be null) the face
    // index of every segment (one entry fewer than points). A vertex on the
    // plane is one point however many of its edges report it. Loops of 3 or
    // more points are turned to run as the first such loop. All outputs are
    // cleared first. Returns the number of loops; 0 without vertices or for
    // a zero normal. std::bad_alloc passes to the caller.
    int IntsecPlane(const CPt3D<float>& n, const CPt3D<float>& p,
                    std::vector<std::vector<CPt3D<float>>>* loops, std::vector<std::vector<int>>* edges,
                    std::vector<std::vector<int>>* faces) const;
    // Walks the section by the plane (n, p) over the surface from start, a
    // crossing on startEdge (a record of this mesh), first through the start
    // edge's face, then, unless the loop closed, from the other side through
    // the face across it, so an open result runs from the end of the first
    // walk through start to the end of the second. visited holds one flag an edge: an
    // edge whose flag is 1 is not crossed, every crossed edge and its twin
    // get 1. pts, edges (may be null) and faces (may be null) are replaced
    // as IntsecPlane describes. Returns the number of points.
    int TrackIntsec(const CPt3D<float>& n, const CPt3D<float>& p, const CPt3D<float>& start,
                    const SEdge* startEdge, std::vector<char>* visited, std::vector<CPt3D<float>>* pts,
                    std::vector<int>* edges, std::vector<int>* faces) const;
    // A regular point cloud of the surface: sections by the planes z =
    // front + d/10 + k d (k = 0, 1, ... while not above back - d/10) of the
    // bounding cube, each loop resampled at the spacing d along its closed
    // length (its centroid when shorter than d). out is cleared first.
    // Returns the number of points; 0 with out empty when d is not positive
    // or not finite, the mesh is empty or lower than d/5, or on running out
    // of memory or past INT_MAX points ("[CMesh::GetRegPtc] Insufficient
    // memory.\n").
    int GetRegPtc(float d, std::vector<CPt3D<float>>* out) const;

    // ------------------------------------------------------------ simplification

    // Reduces the mesh to at most max(target, 4) faces by quadric-error edge
    // collapse (Simplify::CSimplM; not reentrant) and writes the result as a
    // soup, each triangle keeping the winding of the face it came from; with
    // colors given and a coloured mesh, each corner gets the colour of the
    // nearest mesh vertex. The mesh is not changed. Returns the number of
    // floats; 0 with empty outputs when the mesh is empty, nothing could be
    // removed, or memory runs out ("[CMesh::Simplify] Insufficient
    // memory.\n"; when only the colours run out, they are left empty).
    int Simplify(int target, std::vector<float>* soup, std::vector<SColor>* colors) const;

    // ------------------------------------------------------------ polygon faces and measures

    // Grows regions of edge-connected faces whose unit normals have a dot
    // product of at least 0.9999 with the region's first (seed) face, in
    // face order, and writes each region's outline as a planar region: the
    // loop of largest area the outer rim (running the way the faces are
    // wound), the others holes. With reduce set, every loop loses its nearly
    // straight corners and spikes (ReduceVertex3D, closed, 0.1 degree); a
    // region whose outer rim keeps fewer than 3 points is not written.
    // faces, when given, receives each written region's face indices, the
    // seed first, then in the order they joined. Stops after maxCount
    // regions (0 or negative: no limit). Both outputs are cleared first.
    // Returns the number of regions written.
    int ExportPolyFace(bool reduce, int maxCount, std::vector<CRing3D<float>>* regions,
                       std::vector<std::vector<int>>* faces) const;
    // Smallest rotated rectangle (centre, size, angle in radians) and
    // smallest circles of the vertices projected onto a coordinate plane.
    // False, outputs untouched, without vertices or when the 2D routine
    // fails; out of memory: "[CMesh::<name>] Insufficient memory.\n".
    bool MinBoundingBoxXY(CPt2D<double>* centre, CSize2D<double>* size, double* angle) const;
    bool MinBoundingCircleXY(CPt2D<double>* centre, double* radius) const;
    bool MinBoundingCircleXZ(CPt2D<double>* centre, double* radius) const;
    bool MinBoundingCircleYZ(CPt2D<double>* centre, double* radius) const;
    // Per vertex, in radians, the mean over its faces of the angle between
    // its unit normal and the direction to the face's centroid: pi / 2 on a
    // flat area, more on a convex corner or ridge of an outward-wound
    // surface, less in a concave place (0 for a vertex without faces). False
    // with an empty output when the vertex normals fail or memory runs out
    // ("[CMesh::CalcVertexQuality] Insufficient memory.\n").
    bool CalcVertexQuality(std::vector<double>* quality) const;

    // ------------------------------------------------------------ imprint (MeshImprint.cpp)

    // Engraves the bitmap (width x height signed bytes, row after row; a
    // pixel is set when greater than 0) into the largest planar face
    // (ExportPolyFace; the first of equal areas): each set pixel becomes a
    // square pit, an inverted pyramid one side deep against the face's
    // normal, laid mirrored around the deepest cell of the face drawn onto a
    // grid of 3 to 49 cells a bitmap pixel, and the face is re-triangulated
    // around the pits. The faces of the other regions come first in the new
    // soup, unchanged and in order; a coloured mesh gives every corner the
    // colour of its nearest vertex. Returns non-zero when the mesh was
    // rebuilt (connector settings then at their defaults, as SetMesh leaves
    // them), 0 with the mesh unchanged when: the bitmap is null or a size is
    // not positive, there is no planar face, the face's bounding rectangle has
    // no width or height or is more than 20 times longer than wide, no grid
    // (at most 16383 cells a side and 2^26 cells) finds room for the bitmap
    // or it has no set pixel, or the rebuild fails. Out of memory:
    // "[CMesh::Imprint] Insufficient memory.\n" and 0, the mesh unchanged
    // (while the colours are found: the mesh is rebuilt without them).
    int Imprint(const char* bitmap, int width, int height);

    // ------------------------------------------------------------ strut models (voq/fabrication/MeshPipe.cpp)

    // Fills the strut model with the mesh's vertices (strut vertex i is mesh
    // vertex i) and one edge per distinct undirected mesh edge, in edge list
    // order, directed as its first record. False, model cleared, without
    // vertices; false also when memory runs out (the model then keeps what
    // was added so far). Writes no message.
    bool ExportPipe(CPipeMesh<float>* pipe) const;
    // As ExportPipe, but a triangle and an unmarked neighbour whose unit
    // normals have a dot product of at least 0.9999 are merged into a
    // quadrilateral (in face order, the neighbour whose four corner angles
    // lie nearest to right angles) and their shared diagonal is left out.
    // Edges are ordered by (smaller, larger) vertex index. False, model
    // cleared, without vertices or faces.
    bool ExportQuadPipe(CPipeMesh<float>* pipe) const;

    // ------------------------------------------------------------ cut faces, separation, repair, connectors
    // (MeshCloseCut.cpp, MeshSeparate.cpp, MeshRepair.cpp, MeshConnector.cpp,
    // MeshConnNative.cpp, MeshConnNonNat.cpp, MeshConnPos.cpp)

    // Caps the holes a plane cut left: the section loops (closed, each in the
    // plane; a repeated first point at the end is allowed) are nested into
    // regions with holes and triangulated twice, once appended to *upper
    // (the piece on the side the normal points to) and once, wound the other
    // way, to *lower. With an outward-wound mesh the upper caps face -normal
    // and the lower caps +normal; an inward-wound mesh gets both reversed.
    // With connectors the connector generation runs first: its walls go to
    // the soups, its keys to *keys (may be null) and its outlines become
    // holes (or islands) of the caps. Nothing without loops.
    void CloseCutPlane(bool connectors, const CPt3D<float>& normal,
                       const std::vector<std::vector<CPt3D<float>>>& loops, std::vector<float>* upper,
                       std::vector<float>* lower, std::vector<std::vector<float>>* keys) const;

    // Splits the faces into parts connected across shared edges, numbered by
    // their lowest face index. Both vectors (required) are cleared. Returns 0
    // without vertices, 1 for one part (nothing written), otherwise the
    // number of parts: one soup each (faces in face order) and, when the
    // mesh has colour, one colour a corner.
    int Separate(std::vector<std::vector<float>>* soups, std::vector<std::vector<SColor>>* colors) const;
    // The parts as meshes (*meshes cleared first), each with this mesh's
    // connector settings, the maximum count raised to at least 1. With
    // keepEveryPart false a part enclosed by an odd number of others (the
    // wall of a cavity) joins the innermost part around it, so a hollow body
    // stays one mesh; an odd part without such a container stays a mesh of
    // its own. Returns 0 without vertices, 1 for one connected part (nothing
    // written), otherwise the number of meshes.
    int Separate(std::vector<CMesh>* meshes, bool keepEveryPart) const;

    // Closes the holes: the boundary edges are chained into loops (always
    // attaching the lowest-index unused edge that continues either end of
    // the chain), each loop is triangulated against its winding and the mesh
    // is rebuilt from its faces and the new triangles (welded anew, colours
    // dropped, connector settings reset). 0: no boundary edge, nothing
    // changed; 1: every hole closed; 2: some chain did not close or a loop
    // could not be triangulated (the others are still added); -1: the
    // rebuild failed and the mesh is empty.
    int Repair();

    // Connector entry point for a cut with plane normal n (any length) and
    // its closed section loops: flattens the loops so the plane is
    // horizontal, groups them into regions and gives each region native
    // connectors (shape ShapeNative) or polygonal ones. *loopsA and *loopsB
    // are emptied and receive the outlines the caps must leave open; the
    // soups and *keys (may be null) are appended to. Nothing when the type
    // is ConnNone, the depth ratio 0, the size not positive or no loop.
    void GenConnector(const CPt3D<float>& n, const std::vector<std::vector<CPt3D<float>>>& loops,
                      std::vector<std::vector<CPt3D<float>>>* loopsA,
                      std::vector<std::vector<CPt3D<float>>>* loopsB, std::vector<float>* soupA,
                      std::vector<float>* soupB, std::vector<std::vector<float>>* keys) const;
    // Connectors shaped from the region itself (flattened frame; minv the
    // inverse flattening rotation, row-major; z0 the height of a flat
    // region; heights one list a rim for a curved one, else null), shrunk
    // by EstDeflate -/+ the fit offset. True when an outline reached
    // *loopsA; false leaves the outputs as they were.
    bool GenNativeConn(const CPt3D<float>& n, const float* minv, float z0, const CRing2D<float>& region,
                       const std::vector<std::vector<float>>* heights,
                       std::vector<std::vector<CPt3D<float>>>* loopsA,
                       std::vector<std::vector<CPt3D<float>>>* loopsB, std::vector<float>* soupA,
                       std::vector<float>* soupB, std::vector<std::vector<float>>* keys) const;
    // Inset for a native connector: a third of the gap between the outer rim
    // and the holes, or without holes a quarter of the median chord of four
    // vertical and four horizontal probe lines; 0 when no line gives a chord.
    float EstDeflate(const CRing2D<float>& region) const;
    // Height of a curved section at pt by inverse squared distance weighting
    // of its vertices (heights[0] the outer rim, heights[k + 1] inner rim k);
    // a vertex exactly at pt gives its own height.
    float GetSurfZ(const CPt2D<float>& pt, const CRing2D<float>& region,
                   const std::vector<std::vector<float>>& heights) const;
    // Appends one connector body standing on the planar region along n by h
    // (a peg by 0.9 h): end face and walls, wound by the outward flag, the
    // kind (peg or recess) and the sign of h; rims are reversed in place
    // where needed. A recess that would cross a triangle already in *soup
    // is refused: false, nothing appended.
    bool GenConnFace(bool peg, float h, const CPt3D<float>& n, CRing3D<float>& region,
                     std::vector<float>* soup) const;
    // The same for a polygonal connector around centre, its far corners
    // moved by the taper (kinds 1 to 4) or toward the centre (other kinds),
    // pegs of the crown kinds rising fully only at their corners. False for
    // fewer than 3 corners or a refused recess.
    bool GenConnFace(bool peg, float h, const CPt3D<float>& n, const CPt3D<float>& centre,
                     std::vector<CPt3D<float>>& polygon, std::vector<float>* soup) const;
    // Polygonal connectors on one region, in passes of shrinking size for
    // the peg kinds; each placed outline becomes a hole of *region (and a
    // height list of *heights when curved). A curved region then receives
    // small triangular patches that carry the cap over its surface.
    void GenNonNatConn(const CPt3D<float>& n, const float* minv, float z0, CRing2D<float>* region,
                       std::vector<std::vector<float>>* heights,
                       std::vector<std::vector<CPt3D<float>>>* loopsA,
                       std::vector<std::vector<CPt3D<float>>>* loopsB, std::vector<float>* soupA,
                       std::vector<float>* soupB, std::vector<std::vector<float>>* keys) const;
    // Connector centres on a w x h mask (0 outside, 1 inside, 2 rim; pixel
    // (px, py) standing for ((px + rect.left) s, (py + rect.top) s)): the
    // deepest interior pixel first, then the farthest from those chosen
    // while farther than the spacing allows, all keeping clear of the placed
    // connectors (x, y, size). *out is emptied first.
    void GenConnPos(const char* mask, int w, int h, float s, const CRect<float>& rect,
                    const std::vector<CPt3D<float>>& placed, std::vector<CPt2D<int>>* out) const;
    // Patch cells: every interior pixel, in scan order, none next to another
    // chosen one; chosen mask bytes become 0. s and rect are not used.
    void GenSurfPos(char* mask, int w, int h, float s, const CRect<float>& rect,
                    std::vector<CPt2D<int>>* out) const;

    // ------------------------------------------------------------ cuts by planes and paths
    // (MeshSplit.cpp, MeshSplitBand.cpp, MeshSplitPath.cpp, MeshSplitVtx.cpp,
    // MeshSplitFace.cpp, MeshMinPath.cpp, MeshEdgePath.cpp, MeshGridCut.cpp,
    // MeshModularCut.cpp). A plane is its normal (any length) and a point;
    // the first output of a split is the piece the normal points to. Side
    // flags: 1 that side, -1 the other, 0 on the cut, 2 not classified.

    // Cuts into two meshes: the band split of bandWidth when that succeeds,
    // else the split along the plane section (or along minimal surface
    // paths with path set). close caps the cut (with connectors when
    // connector is set, keys may be null); the outputs take this mesh's
    // outward flag and connector settings (count at least 1) and, when this
    // mesh has colour, the colours of its nearest vertices. selection and
    // the points choose the sections to cut. False with both outputs
    // cleared when no split is made or memory runs out ("[CMesh::Split]
    // Insufficient memory.\n").
    bool Split(const CPt3D<float>& normal, const CPt3D<float>& point, bool path, bool selection, bool close,
               bool connector, double bandWidth, const CPt3D<float>* pts, int count, CMesh* first,
               CMesh* second, std::vector<std::vector<float>>* keys) const;
    // The same cut, each half separated into its connected parts (cavity
    // walls stay with their bodies), first half first. Returns the number of
    // meshes written, 1 when none (a result below 2: not divided).
    int Split(const CPt3D<float>& normal, const CPt3D<float>& point, bool path, bool selection, bool close,
              bool connector, double bandWidth, const CPt3D<float>* pts, int count, std::vector<CMesh>* parts,
              std::vector<std::vector<float>>* keys) const;
    // Score of a cut by the plane: the smaller box volume of the two halves
    // over (loops x perimeter x area) of the section; 0 when the plane does
    // not divide the mesh.
    double SplitTest(const CPt3D<float>& normal, const CPt3D<float>& point) const;

    // Band split: cuts at the planes half the band width above and below,
    // drops the slab between and gives each piece a bevel band down to the
    // section outline shrunk by the band width in the plane; loops receives
    // those outlines (counter-clockwise seen from the normal's tip,
    // densified to about one band width). Call with a double band width (a
    // bool picks the path split). False when the band width is not above 0
    // (soups emptied, loops untouched), the three sections differ, nothing
    // can be shrunk, or a soup stays empty.
    bool Split(const CPt3D<float>& normal, const CPt3D<float>& point, double bandWidth, bool selection,
               const CPt3D<float>* outline, int outlineCount, std::vector<float>* upper,
               std::vector<float>* lower, std::vector<std::vector<CPt3D<float>>>* loops) const;
    // Split along the plane section, or with path set along minimal surface
    // paths near each section loop (plain loops only; any failure there
    // falls back to the plane). loops receives the lines cut along. True
    // when both soups received triangles.
    bool Split(const CPt3D<float>& normal, const CPt3D<float>& point, bool path, bool selection,
               const CPt3D<float>* pts, int count, std::vector<float>* first, std::vector<float>* second,
               std::vector<std::vector<CPt3D<float>>>* loops) const;

    // Side flags of the vertices by the plane and the section loops with
    // their edge and face lists (loops with fewer than 3 faces dropped). A
    // vertex closer to the plane than 1e-6 of the largest extent or 2^-22 of
    // the largest coordinate of the mesh is on it (flag 0), and the loops'
    // edge crossings follow the flags.
    // When the plane meets the mesh in several regions, those not to be
    // cut are removed and the pieces behind them change side: with an
    // outline only the regions inside it are cut; else with selection set
    // all are; else the residual rule keeps small end pieces attached.
    // False without vertices, on running out of memory, or when the outline
    // encloses no region.
    bool SplitVtx_PL(const CPt3D<float>& normal, const CPt3D<float>& point, bool selection,
                     const CPt3D<float>* outline, int outlineCount, std::vector<char>* signs,
                     std::vector<std::vector<CPt3D<float>>>* loops, std::vector<std::vector<int>>* edges,
                     std::vector<std::vector<int>>* faces) const;
    // Section choice by an outline (parts: the pieces cut at the plane, the
    // first positiveCount on the positive side; pairs: the parts touching
    // each region's outer loop). False without regions or when the outline
    // encloses none.
    bool RemoveOuter(const CPt3D<float>* outline, int outlineCount, int positiveCount,
                     const std::vector<CMesh>& parts, const std::vector<std::vector<CPt3D<float>>>& loops,
                     const std::vector<std::vector<int>>& regionLoops,
                     const std::vector<std::pair<int, int>>& pairs, std::vector<int>* removal,
                     std::vector<char>* signs) const;
    // Section choice by the residual rule.
    void RemoveResidual(int positiveCount, const std::vector<CMesh>& parts,
                        const std::vector<CRing2D<float>>& regions,
                        const std::vector<std::pair<int, int>>& pairs, std::vector<int>* removal,
                        std::vector<char>* signs) const;
    // Negates the flags of the vertices of positions (this mesh's, in
    // vertex order) that some vertex of part matches exactly.
    void ReverseVertexSign(const std::vector<CPt3D<float>>& positions, const CMesh& part,
                           std::vector<char>* signs) const;
    // Side flags from cut paths: each path segment's face corners take the
    // sign of their summed distance from the local cut plane, then the
    // flags spread over the surface front by front (unreached: 2). False
    // without vertices or on running out of memory.
    bool SplitVtx_QG(const CPt3D<float>& normal, const CPt3D<float>& point,
                     const std::vector<std::vector<CPt3D<float>>>& paths,
                     const std::vector<std::vector<int>>& faces, std::vector<char>* signs) const;

    // Puts every face into the soup of its side (faces in descending order),
    // splitting those the loops cross (faces[i][k]: the face of segment k of
    // loop i); faces with corners on both sides that no loop crosses go to
    // degenerate (may be null: then false) unless smaller than eps. Without
    // the list (a split along paths) the segment decides the sides of a
    // crossed face's corners, and a face crossed along two segments or whose
    // flags contradict its segment gives false too.
    bool SplitFace(const std::vector<char>& signs, const std::vector<std::vector<CPt3D<float>>>& loops,
                   const std::vector<std::vector<int>>& faces, std::vector<float>* upper,
                   std::vector<float>* lower, std::vector<int>* degenerate) const;
    // The triangles of one crossed face; rec: x the segment, y the loop, z
    // the face; s its three corner flags.
    void SplitTri(const std::vector<std::vector<CPt3D<float>>>& loops, const CPt3D<int>& rec, const char* s,
                  std::vector<float>* upper, std::vector<float>* lower) const;
    // Places the listed faces whose lone corner lies within eps of a corner
    // already in the other side's soup on that side, snapped onto it.
    void DegenerateFace(const std::vector<char>& signs, const std::vector<int>& list,
                        std::vector<float>* upper, std::vector<float>* lower) const;

    // A cut line near the section loop (points on edges, edges their edge
    // indices) through cheap vertices by quality: points on edges and the
    // face of each segment. False when no such line is found.
    bool GetMinPath(const CPt3D<float>& dir, const std::vector<double>& quality,
                    const std::vector<CPt3D<float>>& loop, const std::vector<int>& edges,
                    std::vector<CPt3D<float>>* path, std::vector<int>* faces) const;
    // Moving 3-average of the column path, rows / 30 + 1 times, the ends
    // drawn together when closed.
    void SmoothPath(const std::vector<int>& cols, int rows, bool closed, std::vector<double>* out) const;
    // Which of faces f1 and f2 holds p (along its normal); -1 for both or
    // neither.
    int WhichFace(CPt3D<float> p, int f1, int f2) const;
    // Removes short islands between jumps, merges runs of one face into
    // their mean point and joins equal end faces.
    void FilterPath(std::vector<CPt3D<float>>* pts, std::vector<int>* faces) const;
    // Turns samples (points in faces) into a path of edge crossings by
    // walks over the faces, closed where the surface allows, with detours
    // through a face visited twice removed.
    bool PathToEdge(const CPt3D<float>& dir, std::vector<CPt3D<float>>* pts, std::vector<int>* faces) const;
    // Walks from start in startFace along the plane (n, start) until a
    // branch enters targetFace, appending its crossings and faces. end is
    // not used.
    bool IntsecSegment(const CPt3D<float>& n, const CPt3D<float>& start, const CPt3D<float>& end,
                       int startFace, int targetFace, bool closing, std::vector<CPt3D<float>>* pts,
                       std::vector<int>* faces) const;
    // Removes detours of a path through a face visited twice; true when no
    // face repeats afterwards.
    bool RemoveRedundantFace(const CPt3D<float>& dir, std::vector<CPt3D<float>>* pts,
                             std::vector<int>* faces) const;
    // Writes the path and its faces as text to the standard output.
    void PrintPath(const std::vector<CPt3D<float>>& pts, const std::vector<int>& faces) const;

    // Cuts into a grid of nx x ny x nz cells (staggered rows with stagger;
    // shifts: one per inner plane in cell units, used without stagger and
    // at the right count), cell index of each part into cells. Returns the
    // number of parts.
    int GridCut(int nx, int ny, int nz, bool stagger, bool close, double bandWidth,
                const std::vector<float>& shifts, std::vector<CMesh>* parts, std::vector<CPt3D<int>>* cells,
                std::vector<std::vector<float>>* keys) const;
    // Cuts into 2n sectors by n planes through the axis line (0 x, 1 y,
    // else z) through centre. Returns the number of parts (0 when the mesh
    // is not divided or n <= 0).
    int RadialCut(int axis, int n, double startAngle, const CPt3D<float>& centre, bool close,
                  double bandWidth, std::vector<CMesh>* parts, std::vector<std::vector<float>>* keys) const;
    // Cuts into parts that fit the printers' build volumes, balancing the
    // printing loads; printerIdx and history may be null. Returns the number
    // of parts; 0 with "[CMesh::ModularCut] No valid printer.\n".
    int ModularCut(bool path, bool close, double bandWidth, const SPrinter* printers, int count,
                   std::vector<CMesh>* parts, std::vector<int>* printerIdx,
                   std::vector<std::vector<int>>* history, std::vector<std::vector<float>>* keys) const;

protected:
    bool m_bColor = false;
    bool m_bOutward = false;
    CCube<float> m_cube;
    std::vector<SVertex> m_vVtx;
    std::vector<SEdge> m_vEdge;
    std::vector<SFace> m_vFace;
    // Storage of every vertex's face list (SVertex::faces points into it).
    std::vector<SFace*> m_vVtxFace;
    SConnectorSettings m_conn;

private:
    // Sizes the face, edge and face-list vectors for the triangles of tri
    // (three vertex indices each, all distinct and valid; at least one
    // triangle) and links faces, the vertices' face lists and the edges: the
    // edges in CmpEdge order (ties in face order, then edge order within the
    // face), each face pointing at its own three and neighbouring edges
    // paired two by two, as PrepareEdge would leave them. tri is freed once
    // the faces are made. *filling is true exactly while the face lists are
    // filled (for the caller's report when memory runs out). Throws
    // std::bad_alloc.
    void LinkFaces(std::vector<std::uint32_t>* tri, bool* filling);

    // IntsecPlane and TrackIntsec with each edge's crossing read from sides
    // (one flag a vertex: 1, -1, or 0 on the plane) rather than from the
    // edge's own float test, so that every edge of a vertex agrees on where
    // that vertex lies; with null sides, the public behaviour.
    int IntsecPlaneSides(const CPt3D<float>& n, const CPt3D<float>& p, const std::vector<char>* sides,
                         std::vector<std::vector<CPt3D<float>>>* loops, std::vector<std::vector<int>>* edges,
                         std::vector<std::vector<int>>* faces) const;
    int TrackIntsecSides(const CPt3D<float>& n, const CPt3D<float>& p, const std::vector<char>* sides,
                         const CPt3D<float>& start, const SEdge* startEdge, std::vector<char>* visited,
                         std::vector<CPt3D<float>>* pts, std::vector<int>* edges,
                         std::vector<int>* faces) const;
};

} // namespace VOQ
