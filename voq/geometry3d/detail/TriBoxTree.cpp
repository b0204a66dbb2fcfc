/*
 * Builds a bounding-box tree over a float triangle soup and casts segments against it. The
 * constructor computes each triangle's box, sets triangles with a NaN corner aside in m_loose,
 * splits the rest top-down at the median, and copies the boxes into m_box in m_order's leaf order.
 * IntsecSeg scans the loose triangles, walks the tree with an explicit stack, and skips nodes and
 * triangles whose boxes lie outside the segment's extent. It cuts the remaining triangles with
 * CutSegTri into one list, which FinishSegHits sorts and reduces. m_soup is read again on every
 * query.
 */
#include "voq/geometry3d/detail/TriBoxTree.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "voq/geometry3d/Intersect3D.h"

namespace VOQ {
namespace detail {

namespace {

constexpr int kLeafSize = 6;

} // namespace

CTriBoxTree::CTriBoxTree(const float* soup, int count) : m_soup(soup)
{
    // A null soup or fewer than nine floats gives no triangles, and floats past the last multiple
    // of nine are ignored: count 20 gives 2 triangles.
    const int n = soup == nullptr || count < 9 ? 0 : count / 9;
    std::vector<float> box(static_cast<std::size_t>(n) * 6);
    m_order.reserve(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) {
        const float* p = soup + 9 * static_cast<std::ptrdiff_t>(t);
        float* b = &box[6 * static_cast<std::size_t>(t)];
        // std::min and std::max are unreliable with NaN, so such a triangle's box is not used; it
        // goes to m_loose and is tested on every query.
        bool nan = false;
        for (int a = 0; a < 3; ++a) {
            b[a] = std::min(p[a], std::min(p[3 + a], p[6 + a]));
            b[3 + a] = std::max(p[a], std::max(p[3 + a], p[6 + a]));
            nan = nan || std::isnan(p[a]) || std::isnan(p[3 + a]) || std::isnan(p[6 + a]);
        }
        (nan ? m_loose : m_order).push_back(t);
    }
    // With no finite triangle, m_nodes and m_box stay empty and IntsecSeg scans only m_loose.
    if (m_order.empty()) return;

    // Top-down build: each node splits its triangles at the median of the
    // box centres along the longest side of its box.
    m_nodes.reserve(2 * m_order.size() / kLeafSize + 1);
    // The root covers all of m_order; a node's count is set to 0 once it is split, which marks it
    // as inner.
    m_nodes.push_back(SNode{{0, 0, 0}, {0, 0, 0}, 0, static_cast<int>(m_order.size()), -1, -1});
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int ni = stack.back();
        stack.pop_back();
        const int first = m_nodes[ni].first, cnt = m_nodes[ni].count;
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = box[6 * static_cast<std::size_t>(m_order[first]) + a];
            hi[a] = box[6 * static_cast<std::size_t>(m_order[first]) + 3 + a];
        }
        for (int i = first + 1; i < first + cnt; ++i) {
            const float* b = &box[6 * static_cast<std::size_t>(m_order[i])];
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], b[a]);
                hi[a] = std::max(hi[a], b[3 + a]);
            }
        }
        std::copy(lo, lo + 3, m_nodes[ni].lo);
        std::copy(hi, hi + 3, m_nodes[ni].hi);
        // Ranges of at most six triangles stay leaves.
        if (cnt <= kLeafSize) continue;
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
        // cnt 13 gives a left child of 6 and a right child of 7; the comparator sorts by lo + hi,
        // twice the centre, so no halving is needed.
        const int half = cnt / 2;
        std::nth_element(m_order.begin() + first, m_order.begin() + first + half,
                         m_order.begin() + first + cnt, [&](int u, int v) {
                             const float* bu = &box[6 * static_cast<std::size_t>(u)];
                             const float* bv = &box[6 * static_cast<std::size_t>(v)];
                             return bu[axis] + bu[3 + axis] < bv[axis] + bv[3 + axis];
                         });
        // The children are consecutive, so right is always left + 1. Indexing by ni rather than
        // holding a reference matters because push_back may reallocate m_nodes.
        const int l = static_cast<int>(m_nodes.size());
        m_nodes.push_back(SNode{{0, 0, 0}, {0, 0, 0}, first, half, -1, -1});
        m_nodes.push_back(SNode{{0, 0, 0}, {0, 0, 0}, first + half, cnt - half, -1, -1});
        m_nodes[ni].left = l;
        m_nodes[ni].right = l + 1;
        m_nodes[ni].count = 0;
        // Pushing the right child first makes the left child the next one built.
        stack.push_back(l + 1);
        stack.push_back(l);
    }
    // This equals 6 per entry of m_order, and m_box[6 i] then holds the box of m_order[i].
    m_box.resize(box.size() - 6 * m_loose.size());
    for (std::size_t i = 0; i < m_order.size(); ++i)
        std::copy_n(&box[6 * static_cast<std::size_t>(m_order[i])], 6, &m_box[6 * i]);
}

int CTriBoxTree::IntsecSeg(const CPt3D<float> seg[2], std::vector<CPt3D<float>>* hits) const
{
    const float slo[3] = {std::min(seg[0].x, seg[1].x), std::min(seg[0].y, seg[1].y),
                          std::min(seg[0].z, seg[1].z)};
    const float shi[3] = {std::max(seg[0].x, seg[1].x), std::max(seg[0].y, seg[1].y),
                          std::max(seg[0].z, seg[1].z)};
    // A box is kept when it touches the segment's extent on every axis, since only strict
    // comparisons reject it.
    auto misses = [&](const float* lo, const float* hi) {
        for (int a = 0; a < 3; ++a)
            if (hi[a] < slo[a] || lo[a] > shi[a]) return true;
        return false;
    };

    std::vector<std::pair<int, CPt3D<float>>> found;
    for (int t : m_loose) {
        if (!TriMissesExtent(m_soup + 9 * static_cast<std::ptrdiff_t>(t), slo, shi))
            CutSegTri(seg, m_soup, t, &found);
    }
    if (!m_nodes.empty()) {
        int stack[128];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const SNode& nd = m_nodes[stack[--top]];
            if (misses(nd.lo, nd.hi)) continue;
            // Count 0 marks an inner node; its left child is pushed last, so it is visited first.
            if (nd.count == 0) {
                stack[top++] = nd.right;
                stack[top++] = nd.left;
                continue;
            }
            for (int i = nd.first; i < nd.first + nd.count; ++i) {
                const float* b = &m_box[6 * static_cast<std::size_t>(i)];
                if (!misses(b, b + 3)) CutSegTri(seg, m_soup, m_order[i], &found);
            }
        }
    }
    return FinishSegHits(&found, hits);
}

bool TriMissesExtent(const float* p, const float lo[3], const float hi[3])
{
    // A NaN corner compares false both ways, so it keeps the triangle from being rejected on that
    // axis.
    for (int a = 0; a < 3; ++a)
        if ((p[a] < lo[a] && p[3 + a] < lo[a] && p[6 + a] < lo[a]) ||
            (p[a] > hi[a] && p[3 + a] > hi[a] && p[6 + a] > hi[a]))
            return true;
    return false;
}

void CutSegTri(const CPt3D<float> seg[2], const float* soup, int t,
               std::vector<std::pair<int, CPt3D<float>>>* found)
{
    const float* p = soup + 9 * static_cast<std::ptrdiff_t>(t);
    const CPt3D<float> tri[3] = {CPt3D<float>(p[0], p[1], p[2]), CPt3D<float>(p[3], p[4], p[5]),
                                 CPt3D<float>(p[6], p[7], p[8])};
    CPt3D<float> x;
    // A crossing that is not a point (from a non-finite corner) is no hit.
    if (IntsecSegPy(seg, tri, 3, &x) > 0 && !std::isnan(x.x) && !std::isnan(x.y) && !std::isnan(x.z))
        found->emplace_back(t, x);
}

int FinishSegHits(std::vector<std::pair<int, CPt3D<float>>>* found, std::vector<CPt3D<float>>* hits)
{
    // The triangle breaks ties, so which of two equal points (0 and -0)
    // survives does not depend on the order the triangles were met in.
    std::sort(found->begin(), found->end(), [](const auto& a, const auto& b) {
        if (a.second < b.second) return true;
        if (b.second < a.second) return false;
        return a.first < b.first;
    });
    hits->clear();
    // Sorting makes equal points adjacent, so comparing each point with the last one kept removes
    // every duplicate.
    for (const auto& f : *found)
        if (hits->empty() || !(hits->back() == f.second)) hits->push_back(f.second);
    return static_cast<int>(hits->size());
}

} // namespace detail
} // namespace VOQ
