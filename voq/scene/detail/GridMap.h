// The grid surface shared by the height map and the polar map objects: nx
// columns by nr rows of nodes, node (i, j) being element k = j x nx + i of
// the per-node lists (colour index, colours, normals). The two objects differ
// only in where a node's coordinates come from and in the texture's second
// coordinate, so drawing, feedback and every export are written once here.
#pragma once

#include <fstream>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

class CMeshObject;
struct SFigInfo;

namespace detail {

struct SGrid {
    const CMeshObject* o;
    int nx; // columns
    int nr; // rows
    // Polar map: node (i, j) = (X[k], Y[j], Z[k]); height map:
    // (X[i], Y[k], Z[j]). The polar map's texture runs from 1 at the first
    // row to 0 at the last.
    bool polar;

    size_t K(int i, int j) const { return static_cast<size_t>(j) * nx + i; }
    // Node (i, j) in the figure frame.
    CPt3D<float> P(int i, int j) const;
    // Node (i, j) in the model frame (x, z, y).
    CPt3D<float> Q(int i, int j) const
    {
        const CPt3D<float> p = P(i, j);
        return CPt3D<float>(p.x, p.z, p.y);
    }
    int Step() const;
};

// Takes the figure's sample step (none without a figure); true when it
// changed, so that the normals want computing again.
bool TakeSampleStep(CMeshObject* o, const SFigInfo* f);

// Normals at the sampled nodes: the cross product of each sampled cell's
// diagonals, copied into the last sampled column and row.
void GridNormals(const SGrid& g, std::vector<CPt3D<float>>* normals);

// The whole GL drawing of a grid object (clip box, clip planes, points,
// edges, lighting, surface, lighting and clip planes off).
void GridDraw(const SGrid& g, const std::vector<CPt3D<float>>& normals);
void GridDrawPoint(const SGrid& g);
// Line strips along the rows (i increasing) or the columns (j increasing).
void GridDrawRowEdge(const SGrid& g);
void GridDrawColumnEdge(const SGrid& g);
void GridDrawSurface(const SGrid& g, const std::vector<CPt3D<float>>& normals);

void GridDrawFB(const SGrid& g, const std::vector<CPt3D<float>>& normals);
void GridDrawPointFB(const SGrid& g);
void GridDrawRowEdgeFB(const SGrid& g);
void GridDrawColumnEdgeFB(const SGrid& g);
void GridDrawSurfaceFB(const SGrid& g, const std::vector<CPt3D<float>>& normals);

// Exports (every node, model frame); who names the object in the messages.
int GridGetPtc(const SGrid& g, std::vector<CPt3D<float>>* pts, const char* who);
int GridGetTri(const SGrid& g, std::vector<float>* tri, std::vector<SColor>* colors, const char* who);
int GridNumTri(const SGrid& g);
void GridWritePtc(const SGrid& g, std::ofstream& out);
void GridWriteOBJ(const SGrid& g, std::ofstream& out);
void GridWriteDXF(const SGrid& g, std::ofstream& out);
// The binary STL facets of GridGetTri.
void GridWriteSTL(const SGrid& g, std::ofstream& out, const char* who);

} // namespace detail
} // namespace VOQ
