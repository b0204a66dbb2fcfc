#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/foundation/Numerics.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Ring3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/geometry3d/detail/Newell.h"
#include "voq/imgwarp/ImgRotate.h"
#include "voq/mesh/Mesh.h"
#include "voq/mesh/TriangulateLoops.h"
#include "voq/mesh/detail/SignedDistMap.h"
#include "voq/region2d/Ring2D.h"
#include "voq/segment/ImgMask.h"

namespace VOQ {

namespace {

// Largest grid the imprint searches on: the distance map's side limit, and a
// cell count that keeps the mask and its map within about 600 MB.
constexpr long kImprintMaxCells = 1L << 26;

struct SGridFit {
    int cols = 0, rows = 0;
    double sx = 0, sy = 0;
    int c = 0, r = 0; // the deepest cell
};

} // namespace

int CMesh<float>::Imprint(const char* bitmap, int width, int height)
{
    if (bitmap == nullptr || width <= 0 || height <= 0 || m_vFace.empty()) return 0;
    try {
        // The planar faces and the largest of them.
        std::vector<CRing3D<float>> regions;
        std::vector<std::vector<int>> regionFaces;
        if (ExportPolyFace(false, 0, &regions, &regionFaces) == 0) return 0;
        int chosen = -1;
        double bestArea = -1;
        CRing2D<float> flat;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            RotateToXY(regions[i], &flat, nullptr, nullptr);
            const double a = flat.Area();
            if (a > bestArea) {
                bestArea = a;
                chosen = static_cast<int>(i);
            }
        }
        if (chosen < 0) return 0;
        const CRing3D<float>& face = regions[static_cast<std::size_t>(chosen)];
        float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        float zMean = 0;
        RotateToXY(face, &flat, rot, &zMean);
        const CPt3D<double> ns = detail::NewellSums(face.ORim().data(), static_cast<int>(face.ORim().size()));
        const double nl = std::sqrt(ns.x * ns.x + ns.y * ns.y + ns.z * ns.z);
        const CPt3D<float> n =
            nl != 0 ? CPt3D<float>(static_cast<float>(ns.x / nl), static_cast<float>(ns.y / nl),
                                   static_cast<float>(ns.z / nl))
                    : CPt3D<float>(0, 0, 0);

        // Every face outside the chosen one passes unchanged, in face order.
        std::vector<char> keep(m_vFace.size(), 1);
        for (int f : regionFaces[static_cast<std::size_t>(chosen)]) keep[static_cast<std::size_t>(f)] = 0;
        std::vector<CPt3D<float>> soup;
        for (std::size_t f = 0; f < m_vFace.size(); ++f)
            if (keep[f])
                for (const SVertex* v : m_vFace[f].pVtx) soup.push_back(v->pt);

        const CRect<float> box = flat.BoundingRect();
        const float W = box.right - box.left, H = box.bottom - box.top;
        if (!(W > 0) || !(H > 0) || W / H > 20 || H / W > 20) return 0;
        const bool across = (width >= height) != (W >= H);

        // The grid search: the face drawn ever finer until the bitmap fits
        // around its deepest cell and at least one pixel is set.
        std::vector<CPt2D<float>> pits;
        std::vector<char> turned;
        const char* bmp = bitmap;
        SGridFit g;
        std::vector<char> mask;
        std::vector<std::int64_t> dist;
        const std::int64_t needW = 50LL * width + 200, needH = 50LL * height + 200;
        for (int f = 3; f <= 49 && pits.empty(); ++f) {
            double cols = 0, rows = 0;
            if (!across) {
                rows = static_cast<double>(f) * height;
                if (rows > detail::kSignedDistMapMaxSide) break;
                cols = std::trunc(static_cast<float>(static_cast<float>(rows) * W / H) + 0.5);
                if (cols < width) continue;
            } else {
                cols = static_cast<double>(f) * width;
                if (cols > detail::kSignedDistMapMaxSide) break;
                rows = std::trunc(static_cast<float>(static_cast<float>(cols) * H / W) + 0.5);
                if (rows < height) continue;
            }
            // Sides past the distance map's limit, or grids past the cell
            // cap, are skipped: the side only grows with f.
            if (cols > detail::kSignedDistMapMaxSide || rows > detail::kSignedDistMapMaxSide ||
                cols * rows > static_cast<double>(kImprintMaxCells) || cols < 1 || rows < 1)
                break;
            g.cols = static_cast<int>(cols);
            g.rows = static_cast<int>(rows);
            g.sx = (g.cols - 1.1) / W;
            g.sy = (g.rows - 1.1) / H;

            CRing2D<float> grid(flat);
            if (g.sx != 1 && g.sy != 1) {
                grid.Rescale(g.sx, g.sy,
                             CPt2D<float>(static_cast<float>((box.left * g.sx - 0.05) / (g.sx - 1)),
                                          static_cast<float>((box.top * g.sy - 0.05) / (g.sy - 1))));
            } else {
                grid.Rescale(g.sx, g.sy, CPt2D<float>(0, 0));
                grid.Offset(static_cast<float>(0.05 - box.left * g.sx),
                            static_cast<float>(0.05 - box.top * g.sy));
            }
            const std::size_t cells = static_cast<std::size_t>(g.cols) * static_cast<std::size_t>(g.rows);
            mask.assign(cells, 0);
            dist.assign(cells, 0);
            const CRect<int> all(0, 0, g.cols, g.rows);
            ImgMaskRing<char, float>(mask.data(), g.cols, g.rows, all, grid);
            detail::ImgSignedDistMap(mask.data(), g.cols, g.rows, all, dist.data(), g.cols, g.rows, all);

            std::int64_t deepest = dist[0];
            g.c = g.r = 0;
            for (int r = 0; r < g.rows; ++r)
                for (int c = 0; c < g.cols; ++c) {
                    const std::int64_t v = dist[static_cast<std::size_t>(r) * g.cols + c];
                    if (v > deepest) {
                        deepest = v;
                        g.c = c;
                        g.r = r;
                    }
                }
            if (deepest < needW || deepest < needH) continue;

            // A face seen from the other side takes the bitmap turned half
            // round; it is turned once a grid has room for it.
            if (n.x + n.y < 0 && bmp == bitmap) {
                turned.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
                const CRect<int> whole(0, 0, width, height);
                ImgRotate<char, char>(bitmap, width, height, whole, turned.data(), width, height, whole,
                                      18000, false);
                bmp = turned.data();
            }

            // Laid mirrored across (the face is seen from outside), or with
            // rows and columns exchanged when the bitmap lies across the face.
            for (int j = 0; j < height; ++j)
                for (int k = 0; k < width; ++k) {
                    if (static_cast<signed char>(bmp[static_cast<std::size_t>(j) * width + k]) <= 0) continue;
                    const double x = across ? g.c - height / 2 + j + 0.1 : g.c + width / 2 - k + 0.1;
                    const double y = across ? g.r - width / 2 + k + 0.1 : g.r - height / 2 + j + 0.1;
                    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                    pits.emplace_back(fx, fy);
                    pits.emplace_back(fx + 0.8f, fy);
                    pits.emplace_back(fx + 0.8f, fy + 0.8f);
                    pits.emplace_back(fx, fy + 0.8f);
                }
        }
        mask = std::vector<char>();
        dist = std::vector<std::int64_t>();
        if (pits.empty()) return 0;

        float inv[9];
        if (!MatInverse<float>(rot, inv, 3)) return 0;
        std::vector<CPt3D<float>> pits3(pits.size());
        for (std::size_t i = 0; i < pits.size(); ++i) {
            const float fx = static_cast<float>((pits[i].x - 0.05) / g.sx + box.left);
            const float fy = static_cast<float>((pits[i].y - 0.05) / g.sy + box.top);
            pits3[i] = CPt3D<float>(inv[0] * fx + inv[1] * fy + inv[2] * zMean,
                                    inv[3] * fx + inv[4] * fy + inv[5] * zMean,
                                    inv[6] * fx + inv[7] * fy + inv[8] * zMean);
        }

        // Each pit an inverted square pyramid, one side deep against the
        // face's normal.
        std::vector<std::vector<CPt3D<float>>> loops;
        loops.reserve(1 + face.CountIRim() + pits3.size() / 4);
        loops.push_back(face.ORim());
        for (int i = 0; i < face.CountIRim(); ++i) loops.push_back(face.IRim(i));
        for (std::size_t i = 0; i < pits3.size(); i += 4) {
            const CPt3D<float>* p = &pits3[i];
            const CPt3D<float> centre((p[0].x + p[1].x + p[2].x + p[3].x) * 0.25f,
                                      (p[0].y + p[1].y + p[2].y + p[3].y) * 0.25f,
                                      (p[0].z + p[1].z + p[2].z + p[3].z) * 0.25f);
            const float dx = p[0].x - p[1].x, dy = p[0].y - p[1].y, dz = p[0].z - p[1].z;
            const float side = static_cast<float>(std::sqrt(
                static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz));
            const CPt3D<float> apex(centre.x - n.x * side, centre.y - n.y * side, centre.z - n.z * side);
            // The pit's walls are wound as the face is: its square must turn
            // about n as the face's rim does. A face whose normal is exactly
            // -z is flattened without a turn, so there the squares, laid
            // counter-clockwise on the grid, run against it.
            const double ux = static_cast<double>(p[1].x) - p[0].x, uy = static_cast<double>(p[1].y) - p[0].y,
                         uz = static_cast<double>(p[1].z) - p[0].z;
            const double vx = static_cast<double>(p[3].x) - p[0].x, vy = static_cast<double>(p[3].y) - p[0].y,
                         vz = static_cast<double>(p[3].z) - p[0].z;
            const bool along =
                (uy * vz - uz * vy) * n.x + (uz * vx - ux * vz) * n.y + (ux * vy - uy * vx) * n.z >= 0;
            for (int e = 0; e < 4; ++e) {
                soup.push_back(along ? p[e] : p[(e + 1) % 4]);
                soup.push_back(along ? p[(e + 1) % 4] : p[e]);
                soup.push_back(apex);
            }
            loops.emplace_back(p, p + 4);
        }
        std::vector<CPt3D<float>> cap;
        TriangulateLoops<float>(loops, &cap);
        soup.insert(soup.end(), cap.begin(), cap.end());
        if (soup.empty()) return 0;

        std::vector<SColor> colors;
        if (m_bColor) {
            try {
                std::vector<CPt3D<float>> pts;
                if (GetVtx(&pts) > 0) {
                    const std::unique_ptr<CKDNode<float, 3>> tree(
                        ConstructKDTree<float>(pts.data(), static_cast<int>(pts.size())));
                    colors.resize(soup.size());
                    for (std::size_t i = 0; i < soup.size(); ++i) {
                        const float q[3] = {soup[i].x, soup[i].y, soup[i].z};
                        colors[i] = m_vVtx[static_cast<std::size_t>(tree->ClosestNode(q)->m_nId)].color;
                    }
                }
            } catch (const std::bad_alloc&) {
                std::cerr << "[CMesh::Imprint] Insufficient memory.\n";
                colors = std::vector<SColor>();
            }
        }

        // Rebuilt into a new mesh, so that a failing rebuild leaves this one
        // as it was; a successful one ends like SetMesh on this mesh
        // (connector settings at their defaults).
        if (soup.size() / 3 > static_cast<std::size_t>(INT_MAX / 9)) return 0;
        std::vector<float> flatSoup;
        flatSoup.reserve(3 * soup.size());
        for (const CPt3D<float>& p : soup) flatSoup.insert(flatSoup.end(), {p.x, p.y, p.z});
        CMesh<float> rebuilt;
        if (!rebuilt.SetMesh(flatSoup.data(), static_cast<int>(flatSoup.size()),
                             colors.empty() ? nullptr : colors.data()))
            return 0;
        Swap(rebuilt);
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::Imprint] Insufficient memory.\n";
        return 0;
    }
}

} // namespace VOQ
