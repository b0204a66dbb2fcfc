// CPolyMesh<float>: a mesh of planar polygon panels with holes, the model
// behind sheet fabrication.
//
// SetMesh welds the panel corners (exact equality only) into one vertex list
// sorted by (z, y, x), builds one face per outer rim followed by one face per
// hole, one directed edge per polygon side, pairs the edges of neighbouring
// faces that run over the same segment, and records every corner angle and
// per vertex its widest corner. On the built model: export of the welded
// wireframe into a strut model (ExportPipe) and unfolding into flat nets
// (Unfold).
//
// Faces, edges and the per-vertex lists point into each other's storage;
// both vectors are sized before the first pointer is taken and never grow
// afterwards. Copies are empty meshes (a member-wise copy would point into
// the source) and assignment is not offered.
//
// Nothing here writes a message.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Ring3D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> class CPolyMesh;
template <class T> class CPipeMesh;

// Splits the sides of the closed rims P and Q that lie on one line (within
// 0.02 degrees) and overlap in part: each end of one side that lies inside
// the other side (1 % to 99 % of its length from its end) is inserted into
// the other rim, so that the common parts become equal sides. float.
template <class T> void ShortenPartlyOLEdge(std::vector<CPt3D<T>>* P, std::vector<CPt3D<T>>* Q);

template <> class CPolyMesh<float> {
public:
    struct SEdge;

    // One planar polygon: an outer rim, or one hole of an outer rim.
    struct SFace {
        SFace* outer = nullptr;          // the containing outer face of a hole; null for an outer face
        CPt3D<float> normal;             // unit Newell normal; zero for a degenerate polygon
        std::vector<int> vtxIdx;         // per corner: index into the mesh's vertex list
        std::vector<double> cornerAngle; // per corner, radians in [0, 2 pi), on the material side
        std::vector<CPt3D<float>> vtx;   // the polygon's own points, in rim order
        std::vector<SEdge*> edgeOf;      // side k (from point k to point k + 1) -> its edge
        std::vector<SFace*> hole;        // hole faces of an outer face

        SFace() = default;
        // Builds the face of rim; outerFace is null for an outer rim; sorted
        // is the mesh's welded vertex list.
        SFace(const std::vector<CPt3D<float>>& rim, SFace* outerFace,
              const std::vector<CPt3D<float>>& sorted);
        SFace(const SFace&) = default;
        SFace& operator=(const SFace&) = default;
    };

    // One directed polygon side.
    struct SEdge {
        int id = -1;          // number of the shared edge (same on both partners); -1 unpaired
        double faceAngle = 0; // angle between the two faces' normals, [0, pi]
        double cornerAngle[2] = {0, 0};
        CPt3D<float>* vtx[2] = {nullptr, nullptr}; // start and end, into face[0]->vtx
        SFace* face[2] = {nullptr, nullptr};       // owner, face across (null unpaired)
        SEdge* twin = nullptr;
        std::vector<CPt3D<float>> joint; // outline replacing the side in an exported panel

        SEdge() = default;
        SEdge(double startAngle, double endAngle, CPt3D<float>* start, CPt3D<float>* end, SFace* owner);
        SEdge(const SEdge&) = default;
        SEdge& operator=(const SEdge&) = default;

        // Same two points in either direction, exact equality.
        bool operator==(const SEdge& e) const;
        bool operator!=(const SEdge& e) const { return !(*this == e); }
        // Fold sense of a paired edge: +1 when the neighbouring face's far
        // side lies behind face[0]'s plane, -1 in front, 0 coplanar. Needs a
        // partner face.
        int Sign() const;
        // The edges before and after this one on face[0], cyclically.
        SEdge* PreEdgeOnFace0() const;
        SEdge* NextEdgeOnFace0() const;
    };

    // A neighbour of an outer face across a shared edge.
    struct SNeiF {
        int face = -1; // the neighbour counted among the outer faces
        CPt3D<float> start, end;
        SNeiF() = default;
        SNeiF(const SNeiF&) = default;
        SNeiF& operator=(const SNeiF&) = default;
    };

    // A face placed in a net: the point P lands at (row 0 of rot . P +
    // trans[0], row 1 of rot . P + trans[1]).
    struct SFUnF {
        int face = -1; // index into the face list (an outer face)
        float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        float trans[3] = {0, 0, 0};
    };

    CPolyMesh() = default;
    // An empty mesh whatever other holds.
    CPolyMesh(const CPolyMesh& other);
    CPolyMesh& operator=(const CPolyMesh&) = delete;
    ~CPolyMesh() = default;

    // Builds the model from the panels (rims of fewer than 3 points skipped,
    // with its holes for an outer rim). False, mesh empty and box kept, when
    // no face can be built, when a used rim holds a non-finite coordinate, or
    // when a vertex has no corner of positive angle (a repeated point or a
    // spike).
    bool SetMesh(const std::vector<CRing3D<float>>& panels);
    // Empties every list; joint settings, sheet size and box stay.
    void Clear();
    CCube<float> BoundingCube() const { return box; }
    // Appends one neighbour list per outer face (meant to run once).
    void CalcNeiFidx();
    // The neighbour lists as face indices and shared segments.
    void GetNeiFidx(std::vector<std::vector<int>>* faces,
                    std::vector<std::vector<CLine3D<float>>>* lines) const;
    // Dihedral angle of the pair (e2 the twin of e1) on the material side
    // chosen by the sign of the sheet thickness.
    double CalcFaceAngle(const SEdge* e1, const SEdge* e2) const;
    // The welded vertices and one strut per distinct side. False for an
    // empty mesh or when the strut model fails.
    bool ExportPipe(CPipeMesh<float>* pipe) const;

    // Replaces the panels by their pieces cut to the sheet size (model
    // units); a panel that fits stays. When any panel was cut, points of all
    // panels closer than 1e-6 of the model's largest extent are welded to
    // the smallest of them (z, then y, then x). Uses no field of the mesh.
    void PartitionFace(const CSize2D<float>& size, std::vector<CRing3D<float>>* panels) const;
    // Splits the partly overlapping collinear sides of the outer rims of
    // every pair of panels (see the free function).
    void ShortenPartlyOLEdge(std::vector<CRing3D<float>>* panels) const;

    // Finger joints: turns the panels (model units) into panels in sheet
    // units whose shared sides interlock as fingers and notches sized to the
    // dihedral angle and the sheet thickness |sheet.cz| (its sign chooses
    // the material side); sides resting inside another panel get tenons and
    // that panel slots. Panels larger than the sheet are cut first. The
    // clearance is held below half the thickness. False, panels as given,
    // when scale, width, sheet.cx or sheet.cy is not positive, sheet.cz is
    // 0, no mesh can be built, or a side would need more than 1e7 fingers.
    bool GenJoint(std::vector<CRing3D<float>>* panels, double scale, double width, double clearance,
                  const CSize3D<double>& sheet);
    // The joint outlines of a pair (e2 the twin of e1) for notch depth h and
    // finger depth l; may move face points and the vertices' shifts.
    void CalcJoint(double h, double l, SEdge* e1, SEdge* e2);
    // Drops outline ends that repeat the edge's ends; at a right-angle
    // corner that was not shortened the face corner follows the outline.
    void RemoveCorner(SEdge* e, bool startShortened, bool endShortened);
    // Writes every outer face with its joint outlines and holes (cleared
    // first), then cuts tenons and slots (GenMTJoint).
    void ExportFace(std::vector<CRing3D<float>>* out);
    // Tenons on the open sides listed as (ring, rim: -1 outer, side) that lie
    // in another ring's plane over its inside, slots into that ring.
    void GenMTJoint(std::vector<CPt3D<int>>* sides, const std::vector<CPt3D<float>>& normals,
                    std::vector<CRing3D<float>>* rings);
    // Intervals (entry, exit pairs) of the segment inside the region at
    // least the sheet thickness from its rims; true for a non-zero even
    // count.
    bool IntsecLnRing(const CLine2D<float>& seg, const CRing2D<float>& region,
                      std::vector<CPt2D<float>>* out) const;
    // Slot corners (groups of four) and the tenon outline for one side.
    void GenMTVertex(const CLine2D<float>& side2, const CLine3D<float>& side3, const CPt3D<float>& dir,
                     const CPt3D<float>& normal, const std::vector<CPt2D<float>>& intervals,
                     std::vector<CPt3D<float>>* mortise, std::vector<CPt3D<float>>* tenon);

    // Lays the outer faces flat as nets that fit the sheet (either way
    // round), each net a seed face and at most limit attached faces; holes
    // become inner rims. faceToNet has one entry per outer face; outline
    // ids one per net point (the id of the side starting there); fold lines
    // per net. All outputs are cleared first.
    void Unfold(int limit, const CSize2D<double>& sheet, std::vector<CRing2D<float>>* nets,
                std::vector<int>* faceToNet, std::vector<std::vector<int>>* outlineIds,
                std::vector<std::vector<CLine2D<float>>>* folds) const;
    // Tries to attach the face across side j of the placed face.
    void UnfoldNei(int j, const SFUnF& placed, const CSize2D<double>& sheet, int* counter,
                   std::vector<bool>* placedFlags, std::multimap<double, SFUnF>* queue,
                   std::vector<CRing2D<float>>* nets, std::vector<int>* faceToNet, std::vector<int>* ids,
                   std::vector<CLine2D<float>>* folds) const;
    // Appends the placed face's holes, mapped, as inner rims of the last net.
    void AddHole(const SFUnF& placed, std::vector<CRing2D<float>>* nets) const;
    // Splices the face outline into the net outline along their one common
    // side; false when they share no side or several, or overlap.
    bool InsertVtx(std::vector<CPt2D<float>>& net, std::vector<int>& netIds, std::vector<CPt2D<float>>& face,
                   std::vector<int>& faceIds, std::vector<CLine2D<float>>* folds) const;

    double fingerWidth = 0;
    double jointClearance = 0;
    CCube<float> box;
    CSize3D<double> sheetSize;
    std::vector<CPt3D<float>> vertex;
    std::vector<SEdge> edge;
    std::vector<SFace> face;
    std::vector<SFace*> vertexFace;
    std::vector<int> vertexCorner;
    std::vector<CPt3D<float>> vertexShift;
    std::deque<SEdge*> cornerEdge;
    std::vector<std::vector<SNeiF>> neighbour;

private:
    // Set when a segment count would pass kMaxSegments.
    bool m_tooMany = false;
    static constexpr double kMaxSegments = 1e7;
    // Per face: the number of outer faces before it (its own index among
    // the outer faces for an outer face).
    std::vector<int> m_outerIdx;
    int OuterIndex(const SFace* f) const;
    int VertexIndex(const CPt3D<float>& p) const;
    // VertexIndex of an edge's start (0) or end (1).
    int EndIndex(const SEdge& e, int end) const;
};

} // namespace VOQ
