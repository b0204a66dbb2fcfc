/*
 * Reduces a triangle mesh by repeated edge collapse driven by quadric error. CMesh::Simplify loads
 * the mesh into the static vertices and triangles of CSimplM, so every call overwrites the same
 * shared state. simplify_mesh then runs passes: every fifth calls update_mesh, the first of these
 * also building quadrics, normals, edge errors and border flags. Each pass collapses edges whose
 * error is under a threshold that rises with the pass. compact_mesh finally drops deleted
 * triangles and unused vertices, and the result leaves as a flat xyz soup colored from the nearest
 * original vertex.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>

#include "voq/foundation/KDTree.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/Simplify.h"

namespace Simplify {

// refs holds, for each vertex, a run of (triangle, corner) pairs that starts at the vertex's
// tstart and is tcount long.
std::vector<Vertex> CSimplM::vertices;
std::vector<Triangle> CSimplM::triangles;
std::vector<Ref> CSimplM::refs;

namespace {

vec3f Sub(const vec3f& a, const vec3f& b) { return vec3f{a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const vec3f& a, const vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3f Cross(const vec3f& a, const vec3f& b)
{
    return vec3f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Divides by the length, whatever it is: a zero vector becomes NaN, which
// only ever meets comparisons that then fail.
vec3f Unit(const vec3f& a)
{
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return vec3f{a.x / l, a.y / l, a.z / l};
}

// Upper triangle, row by row, of the outer product of plane (a, b, c, d) with itself: the ten
// entries of a symmetric 4x4 quadric.
SymetricMatrix Plane(double a, double b, double c, double d)
{
    return SymetricMatrix{{a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d}};
}

SymetricMatrix Add(const SymetricMatrix& a, const SymetricMatrix& b)
{
    SymetricMatrix s;
    for (int i = 0; i < 10; ++i) s.m[i] = a.m[i] + b.m[i];
    return s;
}

// Determinant of the 3x3 matrix with rows (a11 a12 a13), (a21 a22 a23), (a31 a32 a33).
double Det3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
            double a33)
{
    return a11 * a22 * a33 + a13 * a21 * a32 + a12 * a23 * a31 - a13 * a22 * a31 - a11 * a23 * a32 -
           a12 * a21 * a33;
}

// err[0..2] are the collapse costs of edges v0-v1, v1-v2 and v2-v0, and err[3] their least, which
// lets the main loop skip a whole triangle at once; the best points found here are discarded.
void SetErrors(Triangle& t)
{
    vec3f p;
    t.err[0] = CSimplM::calculate_error(t.v[0], t.v[1], p);
    t.err[1] = CSimplM::calculate_error(t.v[1], t.v[2], p);
    t.err[2] = CSimplM::calculate_error(t.v[2], t.v[0], p);
    t.err[3] = std::min(t.err[0], std::min(t.err[1], t.err[2]));
}

} // namespace

// Evaluates v^T q v for v = (x, y, z, 1), with each off-diagonal entry counted twice: the summed
// squared distance to every plane folded into q.
double CSimplM::vertex_error(SymetricMatrix q, double x, double y, double z)
{
    const double* m = q.m;
    return m[0] * x * x + 2 * m[1] * x * y + 2 * m[2] * x * z + 2 * m[3] * x + m[4] * y * y +
           2 * m[5] * y * z + 2 * m[6] * y + m[7] * z * z + 2 * m[8] * z + m[9];
}

// The best point is solved for only when the 3x3 part of the summed quadric is invertible and the
// two ends are not both border vertices; otherwise it is chosen among the two ends and their
// midpoint.
double CSimplM::calculate_error(int i0, int i1, vec3f& p)
{
    const Vertex& a = vertices[i0];
    const Vertex& b = vertices[i1];
    const SymetricMatrix q = Add(a.q, b.q);
    const double* m = q.m;
    const double det = Det3(m[0], m[1], m[2], m[1], m[4], m[5], m[2], m[5], m[7]);
    if (det != 0 && (a.border & b.border) == 0) {
        // Cramer's rule for the point of least error.
        p.x = Det3(-m[3], m[1], m[2], -m[6], m[4], m[5], -m[8], m[5], m[7]) / det;
        p.y = Det3(m[0], -m[3], m[2], m[1], -m[6], m[5], m[2], -m[8], m[7]) / det;
        p.z = Det3(m[0], m[1], -m[3], m[1], m[4], -m[6], m[2], m[5], -m[8]) / det;
        return vertex_error(q, p.x, p.y, p.z);
    }
    const vec3f mid{(a.p.x + b.p.x) / 2, (a.p.y + b.p.y) / 2, (a.p.z + b.p.z) / 2};
    const double e0 = vertex_error(q, a.p.x, a.p.y, a.p.z);
    const double e1 = vertex_error(q, b.p.x, b.p.y, b.p.z);
    const double e2 = vertex_error(q, mid.x, mid.y, mid.z);
    const double e = std::min(e0, std::min(e1, e2));
    // Later tests win ties, so with e0 == e2 the midpoint is taken.
    if (e0 == e) p = a.p;
    if (e1 == e) p = b.p;
    if (e2 == e) p = mid;
    return e;
}

bool CSimplM::flipped(vec3f p, int /*unused*/, int i1, Vertex& v, Vertex& /*unusedV*/, std::vector<int>& F)
{
    for (int k = 0; k < v.tcount; ++k) {
        const Ref& r = refs[static_cast<size_t>(v.tstart) + k];
        const Triangle& t = triangles[r.tid];
        if (t.deleted) continue;
        const int s = r.tvertex;
        const int a = t.v[(s + 1) % 3], b = t.v[(s + 2) % 3];
        if (a == i1 || b == i1) {
            F[k] = 1;
            continue;
        }
        const vec3f d1 = Unit(Sub(vertices[a].p, p));
        const vec3f d2 = Unit(Sub(vertices[b].p, p));
        if (std::fabs(Dot(d1, d2)) > 0.999) return true;
        const vec3f n = Unit(Cross(d1, d2));
        F[k] = 0;
        if (Dot(n, t.n) < 0.2) return true;
    }
    return false;
}

void CSimplM::update_triangles(int i0, Vertex& v, std::vector<int>& F, int& deleted)
{
    for (int k = 0; k < v.tcount; ++k) {
        // Copied rather than referenced, since refs.push_back below may reallocate refs.
        const Ref r = refs[static_cast<size_t>(v.tstart) + k];
        Triangle& t = triangles[r.tid];
        if (t.deleted) continue;
        if (F[k]) {
            t.deleted = 1;
            ++deleted;
            continue;
        }
        // Survivors are repointed to i0, marked dirty so this pass leaves them alone, rescored,
        // and their refs appended at the end of refs, where the caller gathers the new run for i0.
        t.v[r.tvertex] = i0;
        t.dirty = 1;
        SetErrors(t);
        refs.push_back(r);
    }
}

void CSimplM::update_mesh(int iteration)
{
    // From the second update on, deleted triangles are squeezed out; that shifts the triangle ids
    // stored in refs, which are rebuilt below.
    if (iteration > 0) {
        size_t dst = 0;
        for (size_t i = 0; i < triangles.size(); ++i)
            if (!triangles[i].deleted) triangles[dst++] = triangles[i];
        triangles.resize(dst);
    }
    // Only the first pass builds quadrics: each triangle's unit normal n and offset -n·p0 give a
    // plane whose quadric is added to all three corners, so a vertex's quadric sums the planes of
    // its triangles.
    if (iteration == 0) {
        for (Vertex& v : vertices) v.q = SymetricMatrix{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
        for (Triangle& t : triangles) {
            const vec3f& p0 = vertices[t.v[0]].p;
            const vec3f n = Unit(Cross(Sub(vertices[t.v[1]].p, p0), Sub(vertices[t.v[2]].p, p0)));
            t.n = n;
            const SymetricMatrix pq = Plane(n.x, n.y, n.z, -Dot(n, p0));
            for (int j = 0; j < 3; ++j) vertices[t.v[j]].q = Add(vertices[t.v[j]].q, pq);
        }
        for (Triangle& t : triangles) SetErrors(t);
    }

    // Counting sort of corners by vertex: counts, prefix sums into tstart, then tcount counts up
    // again while filling. Counts 2, 1, 3 give starts 0, 2, 3.
    for (Vertex& v : vertices) v.tcount = 0;
    for (const Triangle& t : triangles)
        for (int j = 0; j < 3; ++j) ++vertices[t.v[j]].tcount;
    int start = 0;
    for (Vertex& v : vertices) {
        v.tstart = start;
        start += v.tcount;
        v.tcount = 0;
    }
    refs.resize(triangles.size() * 3);
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i];
        for (int j = 0; j < 3; ++j) {
            Vertex& v = vertices[t.v[j]];
            refs[static_cast<size_t>(v.tstart) + v.tcount] = Ref{static_cast<int>(i), j};
            ++v.tcount;
        }
    }

    if (iteration == 0) {
        // A vertex met exactly once among the corners of a vertex's
        // triangles lies across a single triangle edge: on the border.
        // Sorting the corners keeps a high valence from costing its square.
        for (Vertex& v : vertices) v.border = 0;
        std::vector<int> ids;
        for (const Vertex& v : vertices) {
            ids.clear();
            for (int k = 0; k < v.tcount; ++k) {
                const Triangle& t = triangles[refs[static_cast<size_t>(v.tstart) + k].tid];
                ids.insert(ids.end(), t.v, t.v + 3);
            }
            std::sort(ids.begin(), ids.end());
            for (size_t a = 0; a < ids.size();) {
                size_t b = a + 1;
                while (b < ids.size() && ids[b] == ids[a]) ++b;
                if (b - a == 1) vertices[ids[a]].border = 1;
                a = b;
            }
        }
    }
}

void CSimplM::compact_mesh()
{
    // tcount is reused as a used flag, and below tstart as each kept vertex's new index.
    for (Vertex& v : vertices) v.tcount = 0;
    size_t dst = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (triangles[i].deleted) continue;
        const Triangle t = triangles[i];
        triangles[dst++] = t;
        for (int j = 0; j < 3; ++j) vertices[t.v[j]].tcount = 1;
    }
    triangles.resize(dst);
    dst = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (!vertices[i].tcount) continue;
        vertices[i].tstart = static_cast<int>(dst);
        // Only the position moves down; the new index stays in the old slot's tstart, which no
        // later position copy touches, so the remap below can still read it by old index.
        vertices[dst].p = vertices[i].p;
        ++dst;
    }
    for (Triangle& t : triangles)
        for (int j = 0; j < 3; ++j) t.v[j] = vertices[t.v[j]].tstart;
    vertices.resize(dst);
}

void CSimplM::simplify_mesh(int target, double agressiveness, bool verbose)
{
    // Each call works from scratch: no triangle starts deleted, and the loop stops once live
    // triangles reach target or after 100 passes.
    for (Triangle& t : triangles) t.deleted = 0;
    int deleted = 0;
    const int count = static_cast<int>(triangles.size());
    std::vector<int> F0, F1;
    for (int iteration = 0; iteration < 100; ++iteration) {
        if (count - deleted <= target) break;
        if (iteration % 5 == 0) update_mesh(iteration);
        for (Triangle& t : triangles) t.dirty = 0;
        // With agressiveness 7, pass 0 gives 1e-9 · 3^7 ≈ 2.2e-6 and pass 10 gives 1e-9 · 13^7 ≈
        // 0.063.
        const double threshold = 0.000000001 * std::pow(double(iteration + 3), agressiveness);
        if (verbose && iteration % 5 == 0)
            std::printf("iteration %d - triangles %d threshold %g\n", iteration, count - deleted, threshold);

        for (size_t i = 0; i < triangles.size(); ++i) {
            Triangle& t = triangles[i];
            // A dirty triangle was rescored by a collapse in this pass and waits for the next one.
            if (t.err[3] > threshold || t.deleted || t.dirty) continue;
            for (int j = 0; j < 3; ++j) {
                // Written as a negated less-than, so a NaN error never passes.
                if (!(t.err[j] < threshold)) continue;
                const int i0 = t.v[j], i1 = t.v[(j + 1) % 3];
                Vertex& v0 = vertices[i0];
                Vertex& v1 = vertices[i1];
                // Border and interior vertices are never merged with each other.
                if (v0.border != v1.border) continue;
                vec3f p;
                calculate_error(i0, i1, p);
                F0.resize(static_cast<size_t>(v0.tcount));
                F1.resize(static_cast<size_t>(v1.tcount));
                if (flipped(p, i0, i1, v0, v1, F0)) continue;
                if (flipped(p, i1, i0, v1, v0, F1)) continue;

                v0.p = p;
                v0.q = Add(v1.q, v0.q);
                const size_t s = refs.size();
                update_triangles(i0, v0, F0, deleted);
                update_triangles(i0, v1, F1, deleted);
                const size_t c = refs.size() - s;
                // The new run sits at refs[s, s + c); when it outgrows v0's old run v0 just points
                // at it, and refs keeps growing until update_mesh rebuilds it.
                if (c > static_cast<size_t>(v0.tcount)) {
                    v0.tstart = static_cast<int>(s);
                } else if (c > 0) {
                    // The new run fits over the old one; reuse its place.
                    std::memmove(&refs[static_cast<size_t>(v0.tstart)], &refs[s], c * sizeof(Ref));
                }
                v0.tcount = static_cast<int>(c);
                // The triangle under test held both ends and is now deleted, so its other edges
                // are not tried.
                break;
            }
            if (count - deleted <= target) break;
        }
    }
    compact_mesh();
}

} // namespace Simplify

namespace VOQ {

// Returns the number of floats written, nine per triangle, so 100 triangles give 900. An empty
// mesh, a memory failure, or a result not smaller than the input returns 0 with soup empty.
int CMesh<float>::Simplify(int target, std::vector<float>* soup, std::vector<SColor>* colors) const
{
    soup->clear();
    if (colors) colors->clear();
    if (m_vVtx.empty() || m_vFace.empty()) return 0;
    using ::Simplify::CSimplM;
    try {
        // Every field is written here or by simplify_mesh before it is read,
        // so nothing left from an earlier call can reach this one.
        CSimplM::vertices.resize(m_vVtx.size());
        CSimplM::triangles.resize(m_vFace.size());
        CSimplM::refs.clear();
        for (size_t i = 0; i < m_vVtx.size(); ++i) {
            ::Simplify::Vertex& v = CSimplM::vertices[i];
            std::memset(&v, 0, sizeof v);
            v.p = ::Simplify::vec3f{m_vVtx[i].pt.x, m_vVtx[i].pt.y, m_vVtx[i].pt.z};
        }
        const SVertex* base = m_vVtx.data();
        for (size_t i = 0; i < m_vFace.size(); ++i) {
            ::Simplify::Triangle& t = CSimplM::triangles[i];
            std::memset(&t, 0, sizeof t);
            // Only the first three corners of each face are read, as indices from their pointer
            // offset into m_vVtx.
            for (int k = 0; k < 3; ++k) t.v[k] = static_cast<int>(m_vFace[i].pVtx[k] - base);
        }
        // Keeps at least 4 triangles, uses agressiveness 7 and prints nothing.
        CSimplM::simplify_mesh(std::max(target, 4), 7, false);
        if (CSimplM::triangles.empty() || CSimplM::triangles.size() >= m_vFace.size()) return 0;

        soup->resize(CSimplM::triangles.size() * 9);
        float* out = soup->data();
        for (const ::Simplify::Triangle& t : CSimplM::triangles)
            for (int k = 0; k < 3; ++k) {
                const ::Simplify::vec3f& p = CSimplM::vertices[t.v[k]].p;
                *out++ = static_cast<float>(p.x);
                *out++ = static_cast<float>(p.y);
                *out++ = static_cast<float>(p.z);
            }
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector releases the soup's storage, not only its contents.
        std::vector<float>().swap(*soup);
        std::cerr << "[CMesh::Simplify] Insufficient memory.\n";
        return 0;
    }

    if (colors && m_bColor) {
        try {
            std::vector<CPt3D<float>> pts;
            GetVtx(&pts);
            // Each output corner takes the color of the nearest original vertex; a memory failure
            // here keeps the geometry and leaves colors empty.
            const std::unique_ptr<CKDNode<float, 3>> tree(ConstructKDTree<float>(pts.data(), VertexCount()));
            const size_t corners = soup->size() / 3;
            colors->resize(corners);
            const float* p = soup->data();
            for (size_t i = 0; i < corners; ++i, p += 3)
                (*colors)[i] = m_vVtx[tree->ClosestNode(p)->m_nId].color;
        } catch (const std::bad_alloc&) {
            std::vector<SColor>().swap(*colors);
            std::cerr << "[CMesh::Simplify] Insufficient memory.\n";
        }
    }
    return static_cast<int>(soup->size());
}

} // namespace VOQ
