// CPipeMesh<float>: a strut model, an undirected graph in 3D whose edges
// become straight struts and whose vertices become connector hubs.
//
// A welded triangle mesh fills it with CMesh<float>::ExportPipe (every mesh
// edge a strut) or ExportQuadPipe (coplanar triangle pairs merged into
// quadrilaterals, their shared diagonal left out); the polygon-face mesh
// fills it through InitVtx and AddEdge. Gen then cuts the struts back at
// both ends and builds one hub soup (nine floats a triangle) per vertex.
//
// Units: positions are in model units; Gen multiplies them by its scale,
// and every length setting (radius, depth, wall, chamfer, fit) is already in
// output units. Edges point into the vertex list, so the vertex list is only
// replaced by InitVtx, which drops every edge first.
//
// The model never owns the four output containers that Gen fills; it keeps
// links to them until the next Clear. Copies are empty models: a member-wise
// copy would point into the source's vertices.
//
// Only Gen writes a message: "Insufficient memory.\n" on std::cerr when
// memory runs out while hubs and struts are built.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Line3D.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

template <class T> class CPipeMesh;

template <> class CPipeMesh<float> {
public:
    struct SVertex {
        CPt3D<float> pos;
        // Indices of the edges ending here, in the order they were added; a
        // loop edge is listed twice.
        std::vector<int> edges;
    };

    struct SEdge {
        SVertex* a = nullptr;
        SVertex* b = nullptr;
        // Per end (a, b), in output units from the end vertex along the edge:
        // where the hub's end section lies and where the strut ends. Both 0
        // at both ends: the edge carries no strut.
        double connSetback[2] = {0, 0};
        double pipeSetback[2] = {0, 0};
    };

    // An empty model; every double setting 0, both flags false.
    CPipeMesh();
    // An empty model: nothing, not even the settings, is taken from other.
    CPipeMesh(const CPipeMesh& other);
    CPipeMesh& operator=(const CPipeMesh&) = delete;
    ~CPipeMesh() = default;

    // Empties vertices, edges and pipeOfEdge and unlinks the outputs; the
    // settings stay.
    void Clear();
    // One vertex per point, in order, each without edges; the edge list is
    // emptied. pipeOfEdge, settings and links stay.
    void InitVtx(const std::vector<CPt3D<float>>& points);
    // Appends the edge {a, b} (no check for an existing one) and lists it at
    // both end vertices (twice at a when a == b). Indices outside the vertex
    // list add nothing.
    void AddEdge(int a, int b);
    // True without vertices or without edges.
    bool IsEmpty() const;

    // Builds struts and hubs. Settings in output units except scale (model to
    // output units); plug mode needs a non-zero innerRadius. The four outputs
    // are cleared first: strut lines (start near the edge's a-end), their end
    // vertex indices (x = a, y = b), one hub soup per vertex (empty when the
    // vertex has no hub) and per vertex the strut lines its hub holds.
    // False, nothing stored, for an empty model, sides < 1, scale, radius,
    // depth or wall not positive, or innerRadius or chamfer negative; false
    // also when no strut survives or memory runs out (outputs then empty).
    bool Gen(int sides, double scale, double radius, double innerRadius, bool plug, bool solid, double depth,
             double wall, double chamfer, double fit, std::vector<CLine3D<float>>* lines,
             std::vector<CPt2D<int>>* lineEnds, std::vector<std::vector<float>>* hubs,
             std::vector<std::vector<int>>* hubLines);

    // Steps of Gen, public for callers that drive them one by one.

    // Set-backs of the edges at v from the smallest angle between its edges.
    void CalcVtx(const SVertex& v);
    // Zeroes all set-backs of every edge too short to carry a strut.
    void RemoveShortPipe();
    // Appends v's hub soup to the hubs output.
    void VtxToConn(const SVertex& v);
    // Appends the edge's strut line when it carries one.
    void EdgeToPipe(const SEdge& e);
    // Fills the strut ends and the hub struts.
    void PrepareIndex();

    // Sections of radius r of every strut at v, each a centre point followed
    // by `sides` ring points; full false pulls them in towards v by
    // fit + wall (socket) or wall - fit (plug). *sec is cleared first.
    void GenEndSec(const SVertex& v, double r, bool full, std::vector<CPt3D<float>>* sec) const;
    // 648 points of the sphere of radius r about v (18 latitudes x 36
    // longitudes, the poles not sampled).
    void GenSphere(const SVertex& v, double r, std::vector<CPt3D<float>>* pts) const;
    void GenTri(const CPt3D<float>& p0, const CPt3D<float>& p1, const CPt3D<float>& p2,
                std::vector<float>* soup) const;
    // (p0, p1, p2) and (p0, p2, p3).
    void GenQuad(const CPt3D<float>& p0, const CPt3D<float>& p1, const CPt3D<float>& p2,
                 const CPt3D<float>& p3, std::vector<float>* soup) const;
    // The band between the closed rings A + tA and B + tB of n points.
    void GenRing(const CPt3D<float>* A, const CPt3D<float>* B, int n, const CPt3D<float>& tA,
                 const CPt3D<float>& tB, std::vector<float>* soup) const;
    // The band between the closed ring A and A + t; flag chooses the facing.
    void GenWall(const CPt3D<float>* A, int n, bool flag, const CPt3D<float>& t,
                 std::vector<float>* soup) const;
    // The fan closing the ring A + t (nothing for n < 3).
    void GenDisk(const CPt3D<float>* A, int n, const CPt3D<float>& t, std::vector<float>* soup) const;

    int sides = 0;
    double scale = 0;
    double radius = 0;
    double innerRadius = 0;
    bool plug = false;
    bool solid = false;
    double depth = 0;
    double wall = 0;
    double chamfer = 0;
    double fit = 0;
    std::vector<SVertex> vertices;
    std::vector<SEdge> edges;
    std::vector<int> pipeOfEdge;
    std::vector<CLine3D<float>>* pLines = nullptr;
    std::vector<CPt2D<int>>* pLineEnds = nullptr;
    std::vector<std::vector<float>>* pHubs = nullptr;
    std::vector<std::vector<int>>* pHubLines = nullptr;

private:
    // Which end (0 = a, 1 = b) of e lies at v.
    int EndAt(const SEdge& e, const SVertex& v) const { return e.a == &v ? 0 : 1; }
};

} // namespace VOQ
