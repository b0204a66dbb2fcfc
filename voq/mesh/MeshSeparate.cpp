/*
 * Splits a face mesh into its edge-connected parts. The soup overload walks each face's edges to
 * the faces on both sides, spreads labels to unreached neighbors and merges meeting labels through
 * UpdateTable. It then numbers the root labels and copies each face's corners, and colors when the
 * mesh has them, into its part's flat xyz soup. The mesh overload builds one CMesh per soup and,
 * unless every part is kept, folds each cavity wall into the shell that directly encloses it,
 * probing containment with one corner per part.
 */
#include <algorithm>
#include <cstddef>
#include <vector>

#include "voq/foundation/Numerics.h"
#include "voq/geometry3d/Intersect3D.h"
#include "voq/mesh/Mesh.h"

namespace VOQ {

namespace {

// Axis box of a flat xyz soup: left/right hold the least and greatest x, top/bottom y, front/back
// z; a trailing partial triple is ignored and an empty soup returns the default-constructed box.
CCube<float> SoupBox(const std::vector<float>& soup)
{
    CCube<float> box;
    const std::size_t n = soup.size() / 3;
    if (n == 0) return box;
    box.left = box.right = soup[0];
    box.top = box.bottom = soup[1];
    box.front = box.back = soup[2];
    for (std::size_t i = 1; i < n; ++i) {
        const float x = soup[3 * i], y = soup[3 * i + 1], z = soup[3 * i + 2];
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        box.front = std::min(box.front, z);
        box.back = std::max(box.back, z);
    }
    return box;
}

} // namespace

int CMesh<float>::Separate(std::vector<std::vector<float>>* soups,
                           std::vector<std::vector<SColor>>* colors) const
{
    // Both outputs are cleared first; a mesh with no vertices returns 0, and one part (or none)
    // returns 1 with both outputs left empty.
    soups->clear();
    colors->clear();
    if (m_vVtx.empty()) return 0;

    const std::size_t nFace = m_vFace.size();
    const SFace* base = m_vFace.data();
    // label[f] stays -1 until a face is reached; a face first met as a neighbor takes the label of
    // the face that reached it, so only faces reached by no earlier face open a new label, whose
    // table entry starts as itself.
    std::vector<int> label(nFace, -1);
    std::vector<int> table;
    for (std::size_t f = 0; f < nFace; ++f) {
        const SFace& face = m_vFace[f];
        if (label[f] < 0) {
            label[f] = static_cast<int>(table.size());
            table.push_back(label[f]);
        }
        for (const SEdge* e : face.pEdge) {
            if (e == nullptr) continue;
            for (const SFace* g :
                 {static_cast<const SFace*>(e->pFace), static_cast<const SFace*>(e->pAcross)}) {
                if (g == nullptr || g == &face) continue;
                // The neighbor's index is its pointer offset into m_vFace, so edge face pointers
                // must point into this mesh's own face array.
                const std::size_t k = static_cast<std::size_t>(g - base);
                if (label[k] < 0)
                    label[k] = label[f];
                else if (label[k] != label[f])
                    UpdateTable(table, label[k], label[f]);
            }
        }
    }

    // Every entry points to a label not above itself, so one ascending walk
    // numbers the roots and hands their numbers down the chains.
    std::vector<int> part(table.size(), -1);
    int nPart = 0;
    // For table {0, 0, 2, 2} the walk gives part {0, 0, 1, 1} and nPart 2.
    for (std::size_t l = 0; l < table.size(); ++l)
        part[l] = table[l] == static_cast<int>(l) ? nPart++ : part[static_cast<std::size_t>(table[l])];
    if (nPart <= 1) return 1;

    soups->resize(static_cast<std::size_t>(nPart));
    if (m_bColor) colors->resize(static_cast<std::size_t>(nPart));
    // Corners go to their part in face order, three floats each, with one color per corner only
    // when m_bColor.
    for (std::size_t f = 0; f < nFace; ++f) {
        const std::size_t p = static_cast<std::size_t>(part[static_cast<std::size_t>(label[f])]);
        std::vector<float>& soup = (*soups)[p];
        for (const SVertex* v : m_vFace[f].pVtx) {
            soup.push_back(v->pt.x);
            soup.push_back(v->pt.y);
            soup.push_back(v->pt.z);
            if (m_bColor) (*colors)[p].push_back(v->color);
        }
    }
    return nPart;
}

int CMesh<float>::Separate(std::vector<CMesh>* meshes, bool keepEveryPart) const
{
    meshes->clear();
    std::vector<std::vector<float>> soups;
    std::vector<std::vector<SColor>> colors;
    const int n = Separate(&soups, &colors);
    // Zero or one part returns that count with meshes left empty.
    if (n <= 1) return n;

    // Every part gets the source connector settings, with the count raised to at least 1.
    const int count = std::max(m_conn.maxCount, 1);
    auto emit = [&](std::size_t k) {
        meshes->emplace_back();
        CMesh& m = meshes->back();
        const std::vector<float>& soup = soups[k];
        m.SetMesh(soup.data(), static_cast<int>(soup.size()), m_bColor ? colors[k].data() : nullptr);
        m.SetConnector(m_conn.type, m_conn.shape, count, m_conn.size, m_conn.depthRatio, m_conn.fitOffset,
                       m_conn.taper, m_conn.spacing);
    };

    const std::size_t np = static_cast<std::size_t>(n);
    if (keepEveryPart) {
        for (std::size_t k = 0; k < np; ++k) emit(k);
        return static_cast<int>(meshes->size());
    }

    // containers[i] lists each other part whose surface holds the first corner of part i, as
    // PointInMesh reports 1.
    std::vector<CCube<float>> box(np);
    for (std::size_t k = 0; k < np; ++k) box[k] = SoupBox(soups[k]);
    std::vector<std::vector<int>> containers(np);
    auto firstCorner = [&](std::size_t k) { return CPt3D<float>(soups[k][0], soups[k][1], soups[k][2]); };
    for (std::size_t i = 0; i < np; ++i) {
        for (std::size_t j = i + 1; j < np; ++j) {
            if (PointInMesh<float, float>(soups[j].data(), static_cast<int>(soups[j].size()), box[j],
                                          firstCorner(i)) == 1)
                containers[i].push_back(static_cast<int>(j));
            if (PointInMesh<float, float>(soups[i].data(), static_cast<int>(soups[i].size()), box[i],
                                          firstCorner(j)) == 1)
                containers[j].push_back(static_cast<int>(i));
        }
    }

    // A cavity wall whose enclosing shell cannot be found (crossing shells,
    // undecided probes) would vanish if it were only merged; it stays a part.
    std::vector<char> alone(np, 0);
    for (std::size_t i = 0; i < np; ++i) {
        const std::vector<int>& ci = containers[i];
        // An odd count marks a cavity wall. With outer shell A, cavity wall B inside it and island
        // C in the cavity, containers are A {}, B {A}, C {A, B}: B finds A, whose count is one
        // less, so B's triangles join A, while C is even and stays its own part.
        if (ci.size() % 2 == 0) continue;
        std::size_t k = 0;
        for (; k < np; ++k) {
            if (containers[k].size() + 1 == ci.size() &&
                std::find(ci.begin(), ci.end(), static_cast<int>(k)) != ci.end())
                break;
        }
        if (k == np) {
            alone[i] = 1;
            continue;
        }
        // k's count is one below an odd number, hence even, so k is emitted below carrying the
        // wall; every merge ends before any emit reads the soups.
        soups[k].insert(soups[k].end(), soups[i].begin(), soups[i].end());
        if (m_bColor) colors[k].insert(colors[k].end(), colors[i].begin(), colors[i].end());
    }
    // The return is the number of meshes built, not the number of connected parts.
    for (std::size_t k = 0; k < np; ++k)
        if (containers[k].size() % 2 == 0 || alone[k]) emit(k);
    return static_cast<int>(meshes->size());
}

} // namespace VOQ
