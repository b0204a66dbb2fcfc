/*
 * Builds and queries the polygon-panel mesh. SetMesh welds all rim points into one sorted vertex
 * list and builds the faces, each outer rim followed by its holes; each face's constructor
 * computes its normal, vertex indices and corner angles. It then creates one directed edge per
 * side in midpoint order, so that sides over the same segment sit next to each other and are
 * paired as twins. Faces, edges and cornerEdge hold raw pointers into the face and edge vectors,
 * so both are reserved to their final size before the first pointer is taken. CalcNeiFidx,
 * GetNeiFidx, CalcFaceAngle and ExportPipe only read the built model, and ExportPipe relies on
 * that twin adjacency.
 */
#include "voq/fabrication/PolyMesh.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "voq/fabrication/PipeMesh.h"
#include "voq/geometry3d/Vector3D.h"

namespace VOQ {

namespace {

constexpr double kPi = 3.14159265358979323846;

double AngleOf(const CPt3D<float>& a, const CPt3D<float>& b) { return Angle(a, b); }

// Rims shorter than this are skipped in both passes of SetMesh, which keeps the built face count
// equal to the reserved size.
bool Ok3(const std::vector<CPt3D<float>>& rim) { return rim.size() >= 3; }

} // namespace

// ------------------------------------------------------------------ records

CPolyMesh<float>::SFace::SFace(const std::vector<CPt3D<float>>& rim, SFace* outerFace,
                               const std::vector<CPt3D<float>>& sorted)
    : outer(outerFace), vtx(rim)
{
    const size_t n = vtx.size();
    // Newell's method in double: each side (p, q) adds one projected trapezoid term per axis,
    // which also works for non-convex rims. For the unit square (0,0), (1,0), (1,1), (0,1) in the
    // xy-plane, only the side from (1,1) to (0,1) adds to nz (2), so normal becomes (0, 0, 1).
    double nx = 0, ny = 0, nz = 0;
    for (size_t i = 0; i < n; ++i) {
        const CPt3D<float>& p = vtx[i == 0 ? n - 1 : i - 1];
        const CPt3D<float>& q = vtx[i];
        nx += (static_cast<double>(p.y) - q.y) * (static_cast<double>(p.z) + q.z);
        ny += (static_cast<double>(p.z) - q.z) * (static_cast<double>(p.x) + q.x);
        nz += (static_cast<double>(p.x) - q.x) * (static_cast<double>(p.y) + q.y);
    }
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A zero sum (collinear or repeated points) leaves normal at its default value.
    if (len != 0)
        normal = CPt3D<float>(static_cast<float>(nx / len), static_cast<float>(ny / len),
                              static_cast<float>(nz / len));

    // The welded list holds every rim point, so the lower bound lands on the point itself.
    vtxIdx.resize(n);
    for (size_t i = 0; i < n; ++i)
        vtxIdx[i] = static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), vtx[i]) - sorted.begin());

    cornerAngle.resize(n);
    // A corner whose turn opposes the normal is reflex, so its angle is mirrored to 2 pi - a; a
    // hole bounds material from outside and is mirrored once more. The counter-clockwise unit
    // square gets pi / 2 at each corner; the same square as a hole gets 3 pi / 2.
    for (size_t k = 0; k < n; ++k) {
        const CPt3D<float>& p = vtx[k == 0 ? n - 1 : k - 1];
        const CPt3D<float>& c = vtx[k];
        const CPt3D<float>& q = vtx[k + 1 == n ? 0 : k + 1];
        double a = AngleOf(p - c, q - c);
        if (DotProduct(CrossProduct(c - p, q - p), normal) < 0) a = 2 * kPi - a;
        if (outer) a = 2 * kPi - a;
        cornerAngle[k] = a;
    }
    edgeOf.assign(n, nullptr);
}

CPolyMesh<float>::SEdge::SEdge(double startAngle, double endAngle, CPt3D<float>* start, CPt3D<float>* end,
                               SFace* owner)
{
    // Only the owner is set; face[1], twin, id and faceAngle stay unpaired until SetMesh finds a
    // partner.
    cornerAngle[0] = startAngle;
    cornerAngle[1] = endAngle;
    vtx[0] = start;
    vtx[1] = end;
    face[0] = owner;
}

bool CPolyMesh<float>::SEdge::operator==(const SEdge& e) const
{
    // Compares the points, not the pointers, so sides of different faces over one segment match in
    // either direction.
    return (*vtx[0] == *e.vtx[0] && *vtx[1] == *e.vtx[1]) || (*vtx[0] == *e.vtx[1] && *vtx[1] == *e.vtx[0]);
}

int CPolyMesh<float>::SEdge::Sign() const
{
    const CPt3D<float>& s = *vtx[0];
    const CPt3D<float>& e = *vtx[1];
    const double len = Distance(s, e);
    // |(p - s) x (p - e)| / len is the distance of p from the edge's line; the farthest point lies
    // off the fold line unless the face is degenerate.
    auto farthest = [&](const SFace* f) {
        if (f->vtx.empty()) return CPt3D<float>();
        if (len == 0) return f->vtx[0];
        size_t best = 0;
        double bestD = -1;
        for (size_t i = 0; i < f->vtx.size(); ++i) {
            const CPt3D<float>& p = f->vtx[i];
            const double d = CrossProduct(p - s, p - e).Norm() / len;
            if (d > bestD) {
                bestD = d;
                best = i;
            }
        }
        return f->vtx[best];
    };
    if (!face[0] || !face[1]) return 0;
    // face[0] is planar, so N . far0 is the same for any of its points and d is minus the height
    // of the neighbour's far point over face[0]'s plane.
    const double d = DotProduct(face[0]->normal, farthest(face[0]) - farthest(face[1]));
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

CPolyMesh<float>::SEdge* CPolyMesh<float>::SEdge::PreEdgeOnFace0() const
{
    // edgeOf is indexed by side number, so its cyclic neighbours are the sides meeting this one at
    // its corners; face[0] must be set.
    const std::vector<SEdge*>& list = face[0]->edgeOf;
    if (list.empty()) return nullptr;
    const size_t n = list.size();
    const size_t pos = static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
    return list[(pos + n - 1) % n];
}

CPolyMesh<float>::SEdge* CPolyMesh<float>::SEdge::NextEdgeOnFace0() const
{
    const std::vector<SEdge*>& list = face[0]->edgeOf;
    if (list.empty()) return nullptr;
    const size_t n = list.size();
    const size_t pos = static_cast<size_t>(std::find(list.begin(), list.end(), this) - list.begin());
    return list[(pos + 1) % n];
}

// ------------------------------------------------------------------ model

CPolyMesh<float>::CPolyMesh(const CPolyMesh&) : CPolyMesh() {}

void CPolyMesh<float>::Clear()
{
    vertex.clear();
    edge.clear();
    face.clear();
    vertexFace.clear();
    vertexCorner.clear();
    vertexShift.clear();
    cornerEdge.clear();
    neighbour.clear();
    m_outerIdx.clear();
}

int CPolyMesh<float>::OuterIndex(const SFace* f) const
{
    // f must point into face; before SetMesh fills m_outerIdx the result is -1.
    const size_t i = static_cast<size_t>(f - face.data());
    return i < m_outerIdx.size() ? m_outerIdx[i] : -1;
}

int CPolyMesh<float>::VertexIndex(const CPt3D<float>& p) const
{
    return static_cast<int>(std::lower_bound(vertex.begin(), vertex.end(), p) - vertex.begin());
}

bool CPolyMesh<float>::SetMesh(const std::vector<CRing3D<float>>& panels)
{
    // The first pass only collects points and counts faces and sides, so both vectors can be
    // reserved before any pointer is taken.
    Clear();
    size_t nface = 0, nside = 0;
    for (const CRing3D<float>& r : panels) {
        if (!Ok3(r.ORim())) continue;
        vertex.insert(vertex.end(), r.ORim().begin(), r.ORim().end());
        ++nface;
        nside += r.ORim().size();
        for (int k = 0; k < r.CountIRim(); ++k) {
            if (!Ok3(r.IRim(k))) continue;
            vertex.insert(vertex.end(), r.IRim(k).begin(), r.IRim(k).end());
            ++nface;
            nside += r.IRim(k).size();
        }
    }
    // A non-finite coordinate has no place in the (z, y, x) order the
    // welding and every later look-up rely on.
    for (const CPt3D<float>& p : vertex)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            Clear();
            return false;
        }
    // Welding is exact: sort then unique keeps one copy of each equal point, ascending.
    std::sort(vertex.begin(), vertex.end());
    vertex.erase(std::unique(vertex.begin(), vertex.end()), vertex.end());
    const size_t nv = vertex.size();
    vertexFace.assign(nv, nullptr);
    vertexCorner.assign(nv, -1);
    vertexShift.assign(nv, CPt3D<float>());
    // best starts at 0, so only corners of positive angle can claim a vertex.
    std::vector<double> best(nv, 0.0);
    if (nface == 0) return false;

    // Both vectors are sized before any pointer into them is taken.
    face.reserve(nface);
    // One entry a side in building order (face, then side): its midpoint,
    // its face and its side number.
    struct SSide {
        CPt3D<float> mid;
        SFace* f;
        size_t k;
    };
    std::vector<SSide> order;
    order.reserve(nside);
    for (const CRing3D<float>& r : panels) {
        if (!Ok3(r.ORim())) continue;
        // Emplacing into the reserved vector never reallocates, so outerFace and the hole pointers
        // stay valid.
        face.emplace_back(r.ORim(), nullptr, vertex);
        SFace* outerFace = &face.back();
        for (int k = 0; k < r.CountIRim(); ++k) {
            if (!Ok3(r.IRim(k))) continue;
            face.emplace_back(r.IRim(k), outerFace, vertex);
            outerFace->hole.push_back(&face.back());
        }
    }
    m_outerIdx.reserve(face.size());
    int outerCount = 0;
    // Holes follow their outer face directly, so a hole takes the last outer face's index: faces
    // O, H, H, O give 0, 0, 0, 1.
    for (const SFace& f : face) m_outerIdx.push_back(f.outer ? outerCount - 1 : outerCount++);
    for (SFace& f : face) {
        const size_t n = f.vtx.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t v = static_cast<size_t>(f.vtxIdx[k]);
            // The strict test keeps the first face in building order on equal angles.
            if (best[v] < f.cornerAngle[k]) {
                best[v] = f.cornerAngle[k];
                vertexCorner[v] = static_cast<int>(k);
                vertexFace[v] = &f;
            }
        }
        for (size_t k = 0; k < n; ++k) {
            const CPt3D<float>& a = f.vtx[k];
            const CPt3D<float>& b = f.vtx[(k + 1) % n];
            // The midpoint is symmetric in a and b, so both directions of a segment get the same
            // key.
            order.push_back(
                {CPt3D<float>((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f), &f, k});
        }
    }
    // A vertex without a corner of positive angle (a repeated point, a
    // spike) has no widest corner to joint from.
    if (std::find(vertexFace.begin(), vertexFace.end(), nullptr) != vertexFace.end()) {
        Clear();
        return false;
    }

    // Edges are built once, in midpoint order (equal midpoints in building
    // order).
    std::stable_sort(order.begin(), order.end(),
                     [](const SSide& a, const SSide& b) { return a.mid < b.mid; });
    edge.reserve(order.size());
    for (const SSide& o : order) {
        const size_t n = o.f->vtx.size(), k1 = (o.k + 1) % n;
        edge.emplace_back(o.f->cornerAngle[o.k], o.f->cornerAngle[k1], &o.f->vtx[o.k], &o.f->vtx[k1], o.f);
    }

    int pairs = 0;
    for (size_t i = 0; i < edge.size(); ++i) {
        SEdge& e = edge[i];
        SFace* f = e.face[0];
        const size_t n = f->vtx.size();
        // The closing side (last point to point 0) is the default the loop does not test; taking
        // the first free matching slot handles a face that runs over one side twice.
        size_t slot = n - 1;
        for (size_t s = 0; s + 1 < n; ++s) {
            if (!f->edgeOf[s] && f->vtx[s] == *e.vtx[0] && f->vtx[s + 1] == *e.vtx[1]) {
                slot = s;
                break;
            }
        }
        f->edgeOf[slot] = &e;
        // Only the next edge is tried: three or more sides on one segment pair two by two in
        // order, an odd one staying unpaired. id counts pairs from 0.
        if (!e.twin && i + 1 < edge.size() && edge[i + 1] == e) {
            SEdge& o = edge[i + 1];
            const double a = AngleOf(e.face[0]->normal, o.face[0]->normal);
            e.id = o.id = pairs++;
            e.faceAngle = o.faceAngle = a;
            e.face[1] = o.face[0];
            o.face[1] = e.face[0];
            e.twin = &o;
            o.twin = &e;
        }
    }
    // Two entries per vertex, at 2v and 2v + 1: the side leaving its widest corner and the side
    // arriving there.
    for (size_t v = 0; v < nv; ++v) {
        SFace* F = vertexFace[v];
        const size_t s = F->edgeOf.size();
        const size_t k = static_cast<size_t>(vertexCorner[v]);
        cornerEdge.push_back(F->edgeOf[k]);
        cornerEdge.push_back(F->edgeOf[(k + s - 1) % s]);
    }
    box = VOQ::BoundingCube(vertex.data(), static_cast<int>(nv));
    return true;
}

void CPolyMesh<float>::CalcNeiFidx()
{
    // Lists are appended in face order skipping holes, so list i belongs to outer face i.
    for (const SFace& f : face) {
        if (f.outer) continue;
        neighbour.emplace_back();
        std::vector<SNeiF>& list = neighbour.back();
        auto add = [&](const SFace& g) {
            for (const SEdge* e : g.edgeOf) {
                if (!e) continue;
                const SFace* across = e->face[0] == &g ? e->face[1] : e->face[0];
                if (!across) continue;
                SNeiF r;
                // A neighbour that is a hole is reported as its outer face; unpaired sides were
                // skipped above.
                r.face = OuterIndex(across->outer ? across->outer : across);
                r.start = *e->vtx[0];
                r.end = *e->vtx[1];
                list.push_back(r);
            }
        };
        add(f);
        for (const SFace* h : f.hole) add(*h);
    }
}

void CPolyMesh<float>::GetNeiFidx(std::vector<std::vector<int>>* faces,
                                  std::vector<std::vector<CLine3D<float>>>* lines) const
{
    faces->resize(neighbour.size());
    lines->resize(neighbour.size());
    for (size_t i = 0; i < neighbour.size(); ++i) {
        (*faces)[i].resize(neighbour[i].size());
        (*lines)[i].resize(neighbour[i].size());
        for (size_t j = 0; j < neighbour[i].size(); ++j) {
            (*faces)[i][j] = neighbour[i][j].face;
            (*lines)[i][j] = CLine3D<float>(neighbour[i][j].start, neighbour[i][j].end);
        }
    }
}

double CPolyMesh<float>::CalcFaceAngle(const SEdge* e1, const SEdge* e2) const
{
    const SFace* f1 = e1->face[0];
    const SFace* f2 = e2->face[0];
    const CPt3D<float>& N1 = f1->normal;
    const CPt3D<float>& N2 = f2->normal;
    // cand comes from the normals' angle, measured against 2 pi when a hole takes part. Points 2
    // units from the midpoint into each face (sign of the sheet thickness) are moved one unit
    // along their normals; if that brings them closer the reflex 2 pi - cand is returned. With
    // sheetSize.cz 0, A equals B, d0 is 0 and cand is returned.
    const double theta = AngleOf(N1, N2);
    const double base = (f1->outer || f2->outer) ? 2 * kPi : kPi;
    const double cand = base - theta;
    const float s = sheetSize.cz > 0 ? 2.0f : (sheetSize.cz < 0 ? -2.0f : 0.0f);
    CPt3D<float> c1 = CrossProduct(N1, *e1->vtx[1] - *e1->vtx[0]);
    CPt3D<float> c2 = CrossProduct(N2, *e2->vtx[1] - *e2->vtx[0]);
    c1.Normalize();
    c2.Normalize();
    const CPt3D<float> M = (*e1->vtx[0] + *e1->vtx[1]) * 0.5f;
    const CPt3D<float> A = M + c1 * s, B = M + c2 * s;
    const double d0 = (A - B).NormSq();
    const double d1 = ((A + N1) - (B + N2)).NormSq();
    return d1 < d0 ? 2 * kPi - cand : cand;
}

int CPolyMesh<float>::EndIndex(const SEdge& e, int end) const
{
    // The face's own vertex index is the lower bound whenever the point is
    // still the welded vertex; a point moved since needs the search.
    const SFace* f = e.face[0];
    const CPt3D<float>& p = *e.vtx[end];
    // Valid because e.vtx points into face[0]->vtx.
    const size_t k = static_cast<size_t>(e.vtx[end] - f->vtx.data());
    const int v = k < f->vtxIdx.size() ? f->vtxIdx[k] : -1;
    if (v >= 0 && static_cast<size_t>(v) < vertex.size() && vertex[static_cast<size_t>(v)] == p) return v;
    return VertexIndex(p);
}

bool CPolyMesh<float>::ExportPipe(CPipeMesh<float>* pipe) const
{
    pipe->Clear();
    if (vertex.empty()) return false;
    try {
        // The strut vertices are the welded vertices in order, so mesh vertex indices serve as
        // strut vertex indices.
        pipe->InitVtx(vertex);
        for (size_t i = 0; i < edge.size(); ++i) {
            // Twins are adjacent in the edge list, so skipping an edge equal to its predecessor
            // gives one strut per shared segment.
            if (i > 0 && edge[i] == edge[i - 1]) continue;
            pipe->AddEdge(EndIndex(edge[i], 0), EndIndex(edge[i], 1));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace VOQ
