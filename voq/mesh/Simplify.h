// The quadric-error edge-collapse simplifier behind CMesh<float>::Simplify.
//
// CSimplM works on three process-wide arrays (vertices, triangles and the
// per-vertex runs of triangle references): the caller fills vertices (their
// positions) and triangles (their corner indices), runs simplify_mesh, and
// reads the compacted mesh back from the same arrays. Everything else in the
// records is rewritten by simplify_mesh before it is read, so a run depends
// only on the positions and corners it was given. No two simplifications
// may run at the same time.
//
// An edge collapses when its quadric error is below a threshold that grows
// with every pass, the two ends agree on being on the border, and moving the
// surviving end flips no neighbouring triangle (new and old unit normals
// closer than a dot product of 0.2) and makes no two of its edges nearly
// collinear (|cosine| above 0.999). Triangles keep their winding.
#pragma once

#include <vector>

namespace Simplify {

struct vec3f {
    double x, y, z;
};

// Upper triangle of the symmetric 4 x 4 error quadric of planes
// a x + b y + c z + d = 0, row by row: aa ab ac ad bb bc bd cc cd dd.
struct SymetricMatrix {
    double m[10];
};

struct Vertex {
    vec3f p;
    int tstart; // first of its references in CSimplM::refs
    int tcount; // number of its references
    int border; // 1 on the border of the surface
    SymetricMatrix q;
};

struct Triangle {
    int v[3];
    double err[4]; // collapse errors of edges 01, 12, 20 and their minimum
    int deleted;
    int dirty;
    vec3f n; // unit normal
};

// A use of a vertex: the triangle and the corner (0, 1, 2) it sits at.
struct Ref {
    int tid;
    int tvertex;
};

class CSimplM {
public:
    static std::vector<Vertex> vertices;
    static std::vector<Triangle> triangles;
    static std::vector<Ref> refs;

    // Collapses edges until at most target triangles are left or 100 passes
    // are done, then compacts the arrays. The threshold of pass i is
    // 1e-9 (i + 3)^agressiveness. Verbose prints the progress every fifth
    // pass. Throws std::bad_alloc.
    static void simplify_mesh(int target, double agressiveness, bool verbose);
    // Drops deleted triangles (pass > 0), builds quadrics, normals and errors
    // (pass 0), rebuilds the references and finds the border (pass 0).
    static void update_mesh(int iteration);
    // Error of merging vertices i0 and i1 and the merged position p.
    static double calculate_error(int i0, int i1, vec3f& p);
    // True when moving v (one end of the edge whose other end is i1) to p
    // must be refused; marks in F the references whose triangle would
    // vanish. The second and fifth arguments play no part.
    static bool flipped(vec3f p, int unused, int i1, Vertex& v, Vertex& unusedV, std::vector<int>& F);
    // Points the surviving triangles of v at i0 and appends their references;
    // deletes those marked in F, counting them in deleted.
    static void update_triangles(int i0, Vertex& v, std::vector<int>& F, int& deleted);
    // Removes deleted triangles and unused vertices, renumbering corners.
    static void compact_mesh();
    static double vertex_error(SymetricMatrix q, double x, double y, double z);
};

} // namespace Simplify
