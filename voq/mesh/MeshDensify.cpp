#include <cmath>
#include <iostream>
#include <new>

#include "voq/foundation/Color.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

// A split chain halves an edge per level, and float midpoints stop changing
// after a few hundred halvings, so a healthy stack stays tiny. The cap only
// catches what the midpoint rule cannot foresee.
constexpr size_t kMaxStackCorners = 3u << 20;

struct SDensifyWork {
    std::vector<CPt3D<float>> stackPt;
    std::vector<SColor> stackColor;
};

enum class EDensify { Ok, TooMany, NoMemory };

inline bool IsFinitePt(const CPt3D<float>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

inline double EdgeLength(const CPt3D<float>& a, const CPt3D<float>& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                     static_cast<double>(dz) * dz);
}

// Splits one triangle until no edge is longer than len, depth first over an
// explicit stack; the output corners (and colours, when c is given) come
// three a triangle, each keeping the winding of its source. An edge is split
// only while its float midpoint differs from both of its ends, so every
// input ends. At most maxCorners corners are written.
EDensify DensifyTri(const CPt3D<float>* p, const SColor* c, double len, SDensifyWork& work,
                    std::vector<CPt3D<float>>& outPt, std::vector<SColor>* outColor, size_t maxCorners)
{
    outPt.clear();
    if (outColor) outColor->clear();
    const bool carry = c != nullptr && outColor != nullptr;
    std::vector<CPt3D<float>>& sp = work.stackPt;
    std::vector<SColor>& sc = work.stackColor;
    sp.clear();
    sc.clear();
    try {
        auto emit = [&](const CPt3D<float>* q, const SColor* qc) {
            if (outPt.size() + 3 > maxCorners) return false;
            outPt.push_back(q[0]);
            outPt.push_back(q[1]);
            outPt.push_back(q[2]);
            if (carry) {
                outColor->push_back(qc[0]);
                outColor->push_back(qc[1]);
                outColor->push_back(qc[2]);
            }
            return true;
        };
        // A face with an infinite or NaN coordinate passes unsplit: its
        // lengths never come below any bound.
        if (!(IsFinitePt(p[0]) && IsFinitePt(p[1]) && IsFinitePt(p[2])))
            return emit(p, c) ? EDensify::Ok : EDensify::TooMany;

        auto push = [&](const CPt3D<float>& a, const CPt3D<float>& b, const CPt3D<float>& d, const SColor& ca,
                        const SColor& cb, const SColor& cd) {
            sp.push_back(a);
            sp.push_back(b);
            sp.push_back(d);
            if (carry) {
                sc.push_back(ca);
                sc.push_back(cb);
                sc.push_back(cd);
            }
        };
        const SColor none;
        push(p[0], p[1], p[2], carry ? c[0] : none, carry ? c[1] : none, carry ? c[2] : none);

        while (!sp.empty()) {
            if (sp.size() > kMaxStackCorners) return EDensify::TooMany;
            CPt3D<float> P[3] = {sp[sp.size() - 3], sp[sp.size() - 2], sp[sp.size() - 1]};
            sp.resize(sp.size() - 3);
            SColor C[3];
            if (carry) {
                C[0] = sc[sc.size() - 3];
                C[1] = sc[sc.size() - 2];
                C[2] = sc[sc.size() - 1];
                sc.resize(sc.size() - 3);
            }

            // M[k] is the midpoint of edge k (Pk to Pk+1).
            CPt3D<float> M[3];
            SColor MC[3];
            bool isLong[3];
            int n = 0;
            for (int k = 0; k < 3; ++k) {
                const CPt3D<float>& a = P[k];
                const CPt3D<float>& b = P[(k + 1) % 3];
                M[k] = MidPoint(a, b);
                isLong[k] = EdgeLength(a, b) > len && M[k] != a && M[k] != b && IsFinitePt(M[k]);
                if (isLong[k]) {
                    ++n;
                    if (carry) MC[k] = AveColor(C[k], C[(k + 1) % 3]);
                }
            }

            if (n == 0) {
                if (!emit(P, C)) return EDensify::TooMany;
            } else if (n == 1) {
                const int i = isLong[0] ? 0 : (isLong[1] ? 1 : 2);
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
                push(P[i], M[i], P[i2], C[i], MC[i], C[i2]);
                push(M[i], P[i1], P[i2], MC[i], C[i1], C[i2]);
            } else if (n == 2) {
                const int s = !isLong[0] ? 0 : (!isLong[1] ? 1 : 2);
                const int s1 = (s + 1) % 3, a = (s + 2) % 3;
                // Edge a runs from A to Ps, edge s1 from Ps+1 to A.
                push(P[a], M[a], M[s1], C[a], MC[a], MC[s1]);
                push(M[a], P[s], P[s1], MC[a], C[s], C[s1]);
                push(M[a], P[s1], M[s1], MC[a], C[s1], MC[s1]);
            } else {
                push(P[0], M[0], M[2], C[0], MC[0], MC[2]);
                push(M[2], M[0], M[1], MC[2], MC[0], MC[1]);
                push(M[0], P[1], M[1], MC[0], C[1], MC[1]);
                push(M[2], M[1], P[2], MC[2], MC[1], C[2]);
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[DensifyTri] Insufficient memory.\n";
        std::vector<CPt3D<float>>().swap(sp);
        std::vector<SColor>().swap(sc);
        outPt.clear();
        if (outColor) outColor->clear();
        return EDensify::NoMemory;
    }
    return EDensify::Ok;
}

} // namespace

int CMesh<float>::Densify(double length, std::vector<float>* soup, std::vector<SColor>* colors) const
{
    if (colors) colors->clear();
    if (soup == nullptr) return 0;
    soup->clear();
    if (!(length > 0.0)) return 0;

    const bool carry = colors != nullptr && m_bColor;
    const size_t maxCorners = 3 * static_cast<size_t>(kDensifyMaxTriangles);
    auto fail = [&]() {
        std::vector<float>().swap(*soup);
        if (colors) std::vector<SColor>().swap(*colors);
        return 0;
    };

    SDensifyWork work;
    std::vector<CPt3D<float>> pts;
    std::vector<SColor> cols;
    try {
        // Most faces of a fine model pass whole: room for them at once.
        soup->reserve(9 * m_vFace.size());
        if (carry) colors->reserve(3 * m_vFace.size());
    } catch (const std::bad_alloc&) {
        std::cerr << "[CMesh::Densify] Insufficient memory.\n";
        return fail();
    }
    for (const SFace& f : m_vFace) {
        const CPt3D<float> p[3] = {f.pVtx[0]->pt, f.pVtx[1]->pt, f.pVtx[2]->pt};
        const SColor c[3] = {f.pVtx[0]->color, f.pVtx[1]->color, f.pVtx[2]->color};
        const size_t used = soup->size() / 3;
        // A face with no edge longer than the length comes out as it is,
        // without the splitting stack.
        const bool whole = !(EdgeLength(p[0], p[1]) > length) && !(EdgeLength(p[1], p[2]) > length) &&
                           !(EdgeLength(p[2], p[0]) > length);
        if (whole) {
            if (used + 3 > maxCorners) {
                std::cerr << "[CMesh::Densify] Too many triangles.\n";
                return fail();
            }
            try {
                for (const CPt3D<float>& q : p) {
                    soup->push_back(q.x);
                    soup->push_back(q.y);
                    soup->push_back(q.z);
                }
                if (carry) colors->insert(colors->end(), c, c + 3);
            } catch (const std::bad_alloc&) {
                std::cerr << "[CMesh::Densify] Insufficient memory.\n";
                return fail();
            }
            continue;
        }
        const EDensify r =
            DensifyTri(p, carry ? c : nullptr, length, work, pts, carry ? &cols : nullptr, maxCorners - used);
        if (r == EDensify::TooMany) {
            std::cerr << "[CMesh::Densify] Too many triangles.\n";
            return fail();
        }
        if (r == EDensify::NoMemory) return fail();
        try {
            const size_t at = soup->size();
            soup->resize(at + 3 * pts.size());
            float* out = soup->data() + at;
            for (const CPt3D<float>& q : pts) {
                *out++ = q.x;
                *out++ = q.y;
                *out++ = q.z;
            }
            if (carry) colors->insert(colors->end(), cols.begin(), cols.end());
        } catch (const std::bad_alloc&) {
            std::cerr << "[CMesh::Densify] Insufficient memory.\n";
            return fail();
        }
    }
    return static_cast<int>(soup->size());
}

} // namespace VOQ
