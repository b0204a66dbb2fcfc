// Many-part cuts by repeated plane splits: an axis-parallel grid and a fan
// of planes through an axis.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <new>
#include <vector>

#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

// Side of a piece that a plane did not split: its box centre against the
// plane.
double SideOf(const CMesh<float>& m, const CPt3D<float>& n, const CPt3D<float>& p)
{
    // The piece's bounding-box centre stands in for the whole piece, so a piece that a plane left
    // whole is placed by where that centre lies.
    const CCube<float> c = m.BoundingCube();
    const CPt3D<float> centre((c.left + c.right) * 0.5f, (c.top + c.bottom) * 0.5f,
                              (c.front + c.back) * 0.5f);
    // The result is positive when the centre lies on the side n points to and zero when it lies on
    // the plane; callers treat zero differently.
    return DotProduct(n, centre - p);
}

// Moves the non-empty parts to the front in their order, and moves each cell index with its part
// so that both vectors stay parallel; cells may be null.
void RemoveEmpty(std::vector<CMesh<float>>* parts, std::vector<CPt3D<int>>* cells)
{
    // w counts the parts kept so far and is the slot that the next kept part moves to.
    std::size_t w = 0;
    for (std::size_t i = 0; i < parts->size(); ++i) {
        if ((*parts)[i].IsEmpty()) continue;
        if (w != i) {
            (*parts)[w].Swap((*parts)[i]);
            if (cells) (*cells)[w] = (*cells)[i];
        }
        ++w;
    }
    // Both vectors shrink to the same length w, which drops the emptied tail.
    parts->resize(w);
    if (cells) cells->resize(w);
}

} // namespace

// Cuts along z into layers, each layer along y into rows, and each row along x into cells, so
// every split is made only by planes of its own axis; cells gets the (x, y, z) index of each part
// that is returned.
int CMesh<float>::GridCut(int nx, int ny, int nz, bool stagger, bool close, double bandWidth,
                          const std::vector<float>& shifts, std::vector<CMesh>* parts,
                          std::vector<CPt3D<int>>* cells, std::vector<std::vector<float>>* keys) const
{
    parts->clear();
    cells->clear();
    if (keys) keys->clear();
    // No axis has more than one cell, so nothing is cut: every output stays empty and the result
    // is 0.
    if (nx <= 1 && ny <= 1 && nz <= 1) return 0;
    try {
        // An axis asked for zero or fewer cells counts as one and is left uncut.
        const int NX = std::max(nx, 1), NY = std::max(ny, 1), NZ = std::max(nz, 1);
        const CCube<float> box = m_cube;
        const float cx = (box.right - box.left) / static_cast<float>(NX);
        const float cy = (box.bottom - box.top) / static_cast<float>(NY);
        const float cz = (box.back - box.front) / static_cast<float>(NZ);
        const CPt3D<float> centre((box.left + box.right) * 0.5f, (box.top + box.bottom) * 0.5f,
                                  (box.front + box.back) * 0.5f);
        // Counts near the int range: sums and products in 64 bits.
        const std::int64_t inner = std::int64_t{NX} + NY + NZ - 3;
        // Shifts hold one entry per interior plane, measured in cell widths: the x planes first,
        // then y, then z. Example: NX = 3, NY = 2, NZ = 1 gives inner = 3; shifts[0] and shifts[1]
        // move the two x planes and shifts[2] moves the y plane. A list of any other length, or a
        // staggered cut, leaves every plane at its regular place.
        const bool useShifts = !stagger && static_cast<std::int64_t>(shifts.size()) == inner;
        auto shiftX = [&](int m) {
            return useShifts && m < NX - 1 ? shifts[static_cast<std::size_t>(m)] * cx : 0.0f;
        };
        auto shiftY = [&](int m) {
            return useShifts && m < NY - 1 ? shifts[static_cast<std::size_t>(NX - 1 + m)] * cy : 0.0f;
        };
        auto shiftZ = [&](int m) {
            return useShifts && m < NZ - 1 ? shifts[static_cast<std::size_t>(NX + NY - 2 + m)] * cz : 0.0f;
        };
        // Room for the usual case only; a grid of more cells than that grows
        // as parts come (most of its cells stay empty).
        const double cellCount = (double(NX) + 1) * (double(NY) + 1) * double(NZ);
        parts->reserve(static_cast<std::size_t>(std::min(cellCount, 65536.0)));

        // Cuts the working piece by the planes in turn: out(m + 1) takes the
        // positive side, out(m) the negative one.
        auto cutRow = [&](CMesh work, int cuts, const CPt3D<float>& n, auto planePoint, auto out) {
            CMesh pos;
            for (int m = 0; m < cuts; ++m) {
                const CPt3D<float> p = planePoint(m);
                const bool last = m == cuts - 1;
                CMesh& neg = out(m);
                // Cell m takes the negative side. The positive side goes on to the next plane, and
                // after the last plane it becomes cell m + 1.
                if (work.Split(n, p, false, true, close, true, bandWidth, nullptr, 0, &pos, &neg, keys)) {
                    if (last)
                        out(m + 1).Swap(pos);
                    else
                        work.Swap(pos);
                } else if (SideOf(work, n, p) <= 0) {
                    neg.Swap(work);
                    return;
                } else if (last) {
                    out(m + 1).Swap(work);
                }
            }
        };

        std::vector<CMesh> layers(static_cast<std::size_t>(NZ));
        if (nz > 1) {
            cutRow(
                CMesh(*this), NZ - 1, CPt3D<float>(0, 0, 1),
                [&](int m) {
                    return CPt3D<float>(centre.x, centre.y,
                                        box.front + static_cast<float>(m + 1) * cz + shiftZ(m));
                },
                [&](int m) -> CMesh& { return layers[static_cast<std::size_t>(m)]; });
        } else {
            // With one layer, the layer is the whole uncut mesh.
            layers[0] = *this;
        }

        std::vector<std::vector<CMesh>> rows(static_cast<std::size_t>(NZ));
        for (int j = 0; j < NZ; ++j) {
            // Odd layers of a staggered cut get NY half-offset planes and one more row. For NY = 2
            // the planes sit at top + 0.5 cy and top + 1.5 cy, giving rows of half a cell, one
            // cell and half a cell, which meet the even layers' rows at mid-cell.
            const bool odd = stagger && ny > 1 && (j % 2 == 1);
            rows[static_cast<std::size_t>(j)].resize(static_cast<std::size_t>(NY) + (odd ? 1 : 0));
            if (ny > 1) {
                cutRow(
                    CMesh(layers[static_cast<std::size_t>(j)]), odd ? NY : NY - 1, CPt3D<float>(0, 1, 0),
                    [&](int m) {
                        const float y = odd ? box.top + (static_cast<float>(m) + 0.5f) * cy
                                            : box.top + static_cast<float>(m + 1) * cy;
                        return CPt3D<float>(centre.x, y + shiftY(m), centre.z);
                    },
                    [&](int m) -> CMesh& {
                        return rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(m)];
                    });
            } else {
                rows[static_cast<std::size_t>(j)][0].Swap(layers[static_cast<std::size_t>(j)]);
            }
            // Each layer is released once its rows exist.
            layers[static_cast<std::size_t>(j)].Clear();
        }

        for (int j = 0; j < NZ; ++j) {
            std::vector<CMesh>& layerRows = rows[static_cast<std::size_t>(j)];
            for (int r = 0; r < static_cast<int>(layerRows.size()); ++r) {
                CMesh& row = layerRows[static_cast<std::size_t>(r)];
                // When x is uncut, each row becomes one part with x index 0, even if it is empty;
                // RemoveEmpty drops the empty ones.
                if (nx <= 1) {
                    parts->emplace_back();
                    parts->back().Swap(row);
                    cells->emplace_back(0, r, j);
                    continue;
                }
                // The x stagger alternates with the sum of row and layer, so cells next to each
                // other in y or in z are offset by half a cell.
                const bool half = stagger && ((r + j) % 2 == 1);
                const int cuts = half ? NX : NX - 1;
                // Parts are appended as the cuts reach them; out(m) is the
                // part of cell m in this row.
                const std::size_t start = parts->size();
                // Appends empty parts, with their cell indices, up to cell m on demand. This keeps
                // each row's parts contiguous from start, and a row whose cutting stops early adds
                // nothing past its last filled cell.
                auto out = [&](int m) -> CMesh& {
                    while (parts->size() <= start + static_cast<std::size_t>(m)) {
                        parts->emplace_back();
                        cells->emplace_back(static_cast<int>(parts->size() - 1 - start), r, j);
                    }
                    return (*parts)[start + static_cast<std::size_t>(m)];
                };
                cutRow(
                    CMesh(row), cuts, CPt3D<float>(1, 0, 0),
                    [&](int m) {
                        const float x = half ? box.left + (static_cast<float>(m) + 0.5f) * cx
                                             : box.left + static_cast<float>(m + 1) * cx;
                        return CPt3D<float>(x + shiftX(m), centre.y, centre.z);
                    },
                    out);
                row.Clear();
            }
        }
        RemoveEmpty(parts, cells);
        return static_cast<int>(parts->size());
    } catch (const std::bad_alloc&) {
        // A memory failure empties every output, so no partial cut is returned.
        std::cerr << "[CMesh::GridCut] Insufficient memory.\n";
        parts->clear();
        cells->clear();
        if (keys) keys->clear();
        return 0;
    }
}

// Planes through centre at angles startAngle + i·π/n each contain the chosen axis and together cut
// up to 2n wedges. Parts 0 to n - 1 lie on the positive side of the first plane and parts n to 2n
// - 1 on its negative side.
int CMesh<float>::RadialCut(int axis, int n, double startAngle, const CPt3D<float>& centre, bool close,
                            double bandWidth, std::vector<CMesh>* parts,
                            std::vector<std::vector<float>>* keys) const
{
    parts->clear();
    if (keys) keys->clear();
    if (n <= 0) return 0;
    try {
        parts->resize(2 * static_cast<std::size_t>(n));
        auto P = [&](int i) -> CMesh& { return (*parts)[static_cast<std::size_t>(i)]; };
        CMesh A, B;
        for (int i = 0; i < n; ++i) {
            // The angles span half a turn, because each plane bounds wedges on both of its sides:
            // n = 3 gives planes 60 degrees apart and six wedges.
            const double t = i * M_PI / n + startAngle;
            const float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
            const CPt3D<float> nv = axis == 0   ? CPt3D<float>(0, c, s)
                                    : axis == 1 ? CPt3D<float>(c, 0, s)
                                                : CPt3D<float>(c, s, 0);
            const bool last = i == n - 1;
            // The first plane divides the mesh into halves A (positive) and B (negative), which
            // the later planes then sweep; with n = 1 these halves are the result.
            if (i == 0) {
                CMesh& a = n == 1 ? P(0) : A;
                CMesh& b = n == 1 ? P(1) : B;
                // When the plane misses the mesh, the whole mesh goes to the half on which its box
                // centre lies; a centre exactly on the plane counts as B.
                if (!Split(nv, centre, false, true, close, true, bandWidth, nullptr, 0, &a, &b, keys)) {
                    if (SideOf(*this, nv, centre) > 0)
                        a = *this;
                    else
                        b = *this;
                }
                continue;
            }
            CMesh front;
            // In half A, the part behind plane i becomes wedge i - 1 and the part in front goes
            // on; after the last plane that front part becomes wedge i.
            if (A.Split(nv, centre, false, true, close, true, bandWidth, nullptr, 0, &front, &P(i - 1),
                        keys)) {
                if (last)
                    P(i).Swap(front);
                else
                    A.Swap(front);
            } else if (!A.IsEmpty()) {
                if (SideOf(A, nv, centre) < 0)
                    P(i - 1).Swap(A);
                else if (last)
                    P(i).Swap(A);
            }
            CMesh back;
            // Half B mirrors A: the positive side of plane i becomes wedge n + i - 1, and the
            // negative side goes on.
            if (B.Split(nv, centre, false, true, close, true, bandWidth, nullptr, 0, &P(n + i - 1), &back,
                        keys)) {
                if (last)
                    P(n + i).Swap(back);
                else
                    B.Swap(back);
            } else if (!B.IsEmpty()) {
                if (SideOf(B, nv, centre) > 0)
                    P(n + i - 1).Swap(B);
                else if (last)
                    P(n + i).Swap(B);
            }
        }
        RemoveEmpty(parts, nullptr);
        // A single remaining part means the mesh was not cut, which is reported as 0 with parts
        // empty.
        if (parts->size() == 1) parts->clear();
        return static_cast<int>(parts->size());
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::RadialCut] Insufficient memory.\n";
        parts->clear();
        if (keys) keys->clear();
        return 0;
    }
}

} // namespace VOQ
