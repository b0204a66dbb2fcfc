// CMesh<float>::Watermark and the vertex normals it presses along.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <vector>

#include "voq/geometry2d/Distance.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry2d/RectRot.h"
#include "voq/imgproc/ImgCopy.h"
#include "voq/imgwarp/ImgRotate.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/detail/SignedDistMap.h"
#include "voq/segment/ImgLabeling.h"

namespace VOQ {

namespace {

// Grid index of a projected coordinate, for loop bounds: truncation toward
// zero, held to [0, n] so that stray or non-finite values stay off the grid.
int GridBound(float v, int n)
{
    if (!(v > 0)) return 0;
    if (v >= static_cast<float>(n)) return n;
    return static_cast<int>(v);
}

// The unit normal (v1 - v0) x (v2 - v0) of a face; (0, 0, 0) for a face of
// zero area.
CPt3D<float> FaceUnitNormal(const CMesh<float>::SFace& face)
{
    const CPt3D<float> e1 = face.pVtx[1]->pt - face.pVtx[0]->pt;
    const CPt3D<float> e2 = face.pVtx[2]->pt - face.pVtx[0]->pt;
    const float cx = e1.y * e2.z - e1.z * e2.y;
    const float cy = e1.z * e2.x - e1.x * e2.z;
    const float cz = e1.x * e2.y - e1.y * e2.x;
    const double len = std::sqrt(double(cx) * cx + double(cy) * cy + double(cz) * cz);
    if (!(len > 0)) return CPt3D<float>(0, 0, 0);
    return CPt3D<float>(static_cast<float>(cx / len), static_cast<float>(cy / len),
                        static_cast<float>(cz / len));
}

// The normal of a vertex: the unit normals of its faces (faceNormal(face))
// weighted by the face's angle at the vertex, made unit.
template <class FaceNormal>
CPt3D<float> VertexUnitNormal(const CMesh<float>::SVertex& vtx, FaceNormal faceNormal)
{
    const CPt3D<float>& p = vtx.pt;
    double sx = 0, sy = 0, sz = 0, angles = 0;
    for (const CMesh<float>::SFace* face : vtx.faces) {
        const int k = face->pVtx[0]->pt == p ? 0 : face->pVtx[1]->pt == p ? 1 : 2;
        const CPt3D<float> e1 = face->pVtx[(k + 1) % 3]->pt - p;
        const CPt3D<float> e2 = face->pVtx[(k + 2) % 3]->pt - p;
        const float cx = e1.y * e2.z - e1.z * e2.y;
        const float cy = e1.z * e2.x - e1.x * e2.z;
        const float cz = e1.x * e2.y - e1.y * e2.x;
        const double cross = std::sqrt(double(cx) * cx + double(cy) * cy + double(cz) * cz);
        const double dot = double(e1.x) * e2.x + double(e1.y) * e2.y + double(e1.z) * e2.z;
        const double angle = (cross == 0 && dot == 0) ? 0.0 : std::atan2(cross, dot);
        const CPt3D<float> n = faceNormal(face);
        sx += angle * n.x;
        sy += angle * n.y;
        sz += angle * n.z;
        angles += angle;
    }
    if (angles > 0) {
        sx /= angles;
        sy /= angles;
        sz /= angles;
    }
    const double len = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (len > 0) {
        sx /= len;
        sy /= len;
        sz /= len;
    }
    return CPt3D<float>(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz));
}

} // namespace

bool CMesh<float>::CalcVertexNormal(std::vector<CPt3D<float>>* normals) const
{
    if (!normals) return false;
    normals->clear();
    if (m_vFace.empty()) return false;
    try {
        std::vector<CPt3D<float>> faceNormal(m_vFace.size());
        for (size_t f = 0; f < m_vFace.size(); ++f) faceNormal[f] = FaceUnitNormal(m_vFace[f]);
        normals->resize(m_vVtx.size());
        const SFace* f0 = m_vFace.data();
        for (size_t i = 0; i < m_vVtx.size(); ++i)
            (*normals)[i] = VertexUnitNormal(
                m_vVtx[i], [&](const SFace* face) { return faceNormal[static_cast<size_t>(face - f0)]; });
    } catch (const std::bad_alloc&) {
        normals->clear();
        std::cerr << "[CMesh::CalcVertexNormal] Insufficient memory.\n";
        return false;
    }
    return true;
}

bool CMesh<float>::Watermark(const char* bitmap, int w, int h)
{
    if (!bitmap || w <= 0 || h <= 0 || m_vFace.empty()) return false;

    // Project along the thinnest axis; the other two span the grid, a as
    // columns and b as rows.
    const float dx = m_cube.right - m_cube.left;
    const float dy = m_cube.bottom - m_cube.top;
    const float dz = m_cube.back - m_cube.front;
    float m = dx;
    if (dy < m) m = dy;
    if (dz < m) m = dz;
    const int axis = dx == m ? 0 : dy == m ? 1 : 2;
    const int ia = axis == 0 ? 1 : 0;
    const int ib = axis == 2 ? 1 : 2;
    const float lo[3] = {m_cube.left, m_cube.top, m_cube.front};
    const float ext[3] = {dx, dy, dz};
    const float minA = lo[ia], minB = lo[ib];
    const float extA = ext[ia], extB = ext[ib];
    if (!(extA > 0) || !(extB > 0)) return false;
    auto coord = [](const CPt3D<float>& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };

    const float depth = kWatermarkDepth * (m > 0 ? m : (dx + dy + dz) / 3);

    // Roughly square cells, 3 to 15 grid rows for every bitmap row, at most
    // kSignedDistMapMaxSide cells a side (a larger grid shrinks, keeping its
    // aspect).
    const float aspect = extA / extB;
    double rowsD = std::floor(std::sqrt(static_cast<double>(m_vVtx.size()) / aspect));
    if (rowsD < 3.0 * h)
        rowsD = 3.0 * h;
    else if (rowsD > 15.0 * h)
        rowsD = 15.0 * h;
    const float colsF = aspect * static_cast<float>(rowsD);
    double colsD = std::isfinite(colsF) ? std::floor(double(colsF)) : HUGE_VAL;
    const double cap = detail::kSignedDistMapMaxSide;
    if (colsD > cap && colsD >= rowsD) {
        rowsD = std::floor(rowsD * cap / colsD);
        colsD = cap;
    } else if (rowsD > cap) {
        colsD = std::floor(colsD * cap / rowsD);
        rowsD = cap;
    }
    if (!(rowsD >= 1) || !(colsD >= 1)) return false;
    const int rows = static_cast<int>(rowsD);
    const int cols = static_cast<int>(colsD);
    const float scaleA = static_cast<float>(cols - 1) / extA;
    const float scaleB = static_cast<float>(rows - 1) / extB;
    const std::size_t cells = static_cast<std::size_t>(static_cast<std::int64_t>(cols) * rows);
    const CRect<int> grid(0, 0, cols, rows);

    std::vector<char> mask;
    std::vector<std::int64_t> dist;
    try {
        mask.assign(cells, 0);
        dist.resize(cells);
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::Watermark] Insufficient memory.\n";
        return false;
    }

    // Cells covered by the projected surface.
    for (const SFace& face : m_vFace) {
        CPt2D<float> tri[3];
        for (int k = 0; k < 3; ++k) {
            const CPt3D<float>& p = face.pVtx[k]->pt;
            tri[k] = CPt2D<float>((coord(p, ia) - minA) * scaleA, (coord(p, ib) - minB) * scaleB);
        }
        const CRect<float> rc = BoundingRect<float>(tri, 3);
        const int i0 = GridBound(rc.left, cols), i1 = GridBound(rc.right + 1, cols);
        const int j0 = GridBound(rc.top, rows), j1 = GridBound(rc.bottom + 1, rows);
        for (int j = j0; j < j1; ++j) {
            char* row = mask.data() + static_cast<std::size_t>(j) * cols;
            for (int i = i0; i < i1; ++i)
                if (!row[i] && PointInPolygon<float, float>(CPt2D<float>(float(i), float(j)), tri, 3) > 0)
                    row[i] = 1;
        }
    }
    detail::ImgSignedDistMap(mask.data(), cols, rows, grid, dist.data(), cols, rows, grid);

    // A cell is good when half the bitmap fits inside the covered area
    // around it; try the corner, then random cells, then take the deepest.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const std::int64_t needW = 50LL * w, needH = 50LL * h;
    auto good = [&](int c, int r) {
        const std::int64_t d = dist[static_cast<std::size_t>(r) * cols + c];
        return d >= needW && d >= needH;
    };
    int c = 0, r = 0;
    bool found = good(c, r);
    for (int n = 0; n < 100 && !found; ++n) {
        c = std::rand() % cols;
        r = std::rand() % rows;
        found = good(c, r);
    }
    if (!found) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < cells; ++k)
            if (dist[k] > dist[best]) best = k;
        c = static_cast<int>(best % cols);
        r = static_cast<int>(best / cols);
    }

    // Placement region and the part of the bitmap that lands on the grid.
    // Turned by half a turn, the cells cut at one side of the region hold
    // the bitmap's opposite side.
    const bool turn = axis != 2;
    const std::int64_t left = std::int64_t(c) - w / 2, top = std::int64_t(r) - h / 2;
    const std::int64_t right = std::int64_t(c) + (std::int64_t(w) + 1) / 2;
    const std::int64_t bottom = std::int64_t(r) + (std::int64_t(h) + 1) / 2;
    const std::int64_t cutL = left < 0 ? -left : 0, cutR = right > cols ? right - cols : 0;
    const std::int64_t cutT = top < 0 ? -top : 0, cutB = bottom > rows ? bottom - rows : 0;
    const std::int64_t sl = turn ? cutR : cutL, sr = w - (turn ? cutL : cutR);
    const std::int64_t st = turn ? cutB : cutT, sb = h - (turn ? cutT : cutB);
    if (sl >= sr || st >= sb) return false;
    const CRect<int> src(static_cast<int>(sl), static_cast<int>(st), static_cast<int>(sr),
                         static_cast<int>(sb));
    const CRect<int> region(static_cast<int>(left + cutL), static_cast<int>(top + cutT),
                            static_cast<int>(right - cutR), static_cast<int>(bottom - cutB));

    std::vector<int> labels;
    std::vector<CRect<int>> blobs;
    // The vertices that move and their weights; their normals are taken
    // before any of them moves.
    struct SPress {
        std::size_t vtx;
        float weight;
        CPt3D<float> normal;
    };
    std::vector<SPress> press;
    try {
        std::fill(mask.begin(), mask.end(), 0);
        if (turn)
            ImgRotate<char, char>(bitmap, w, h, src, mask.data(), cols, rows, region, 18000, false);
        else
            ImgCopy<char, char>(bitmap, w, h, src, mask.data(), cols, rows, region);
        const int rw = region.Width(), rh = region.Height();
        labels.resize(static_cast<std::size_t>(rw) * rh);
        ImgLabeling(mask.data(), cols, rows, region, labels.data(), rw, rh, CRect<int>(0, 0, rw, rh), 1, 0, 0,
                    &blobs, nullptr);

        for (std::size_t i = 0; i < m_vVtx.size(); ++i) {
            const CPt3D<float>& p = m_vVtx[i].pt;
            const float fu = (coord(p, ia) - minA) * scaleA;
            const float fv = (coord(p, ib) - minB) * scaleB;
            if (!(fu >= 0 && fu < cols && fv >= 0 && fv < rows)) continue;
            const int u = static_cast<int>(fu), v = static_cast<int>(fv);
            if (static_cast<signed char>(mask[static_cast<std::size_t>(v) * cols + u]) <= 0) continue;
            const int x = u - region.left, y = v - region.top;
            for (const CRect<int>& b : blobs) {
                if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) continue;
                const int du = x - (b.left + (b.right - b.left) / 2);
                const int dv = y - (b.top + (b.bottom - b.top) / 2);
                const float su = 0.5f * (b.right - b.left), sv = 0.5f * (b.bottom - b.top);
                const float qu = du / su, qv = dv / sv;
                press.push_back({i, std::exp(-0.5f * (qu * qu + qv * qv)), CPt3D<float>(0, 0, 0)});
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::Watermark] Insufficient memory.\n";
        return false;
    }
    for (SPress& q : press)
        q.normal = VertexUnitNormal(m_vVtx[q.vtx], [](const SFace* f) { return FaceUnitNormal(*f); });
    for (const SPress& q : press) {
        CPt3D<float>& p = m_vVtx[q.vtx].pt;
        const CPt3D<float>& n = q.normal;
        p.x -= n.x * depth * q.weight;
        p.y -= n.y * depth * q.weight;
        p.z -= n.z * depth * q.weight;
    }
    return true;
}

} // namespace VOQ
