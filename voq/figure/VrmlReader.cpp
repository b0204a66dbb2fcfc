#include "voq/figure/VrmlReader.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>

#include "voq/figure/detail/ModelText.h"
#include "voq/foundation/FileStream.h"

namespace VOQ {

namespace {

enum EListState { NOT_SEEN, KEYWORD, INSIDE };

inline bool Finite(const CPt3D<float>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

void CVrml::Clear()
{
    m_points.clear();
    m_faces.Clear();
}

bool CVrml::FaceUsable(size_t f) const
{
    const int n = static_cast<int>(m_points.size());
    for (size_t k = m_faces.start[f]; k < m_faces.start[f + 1]; ++k)
        if (m_faces.idx[k] < 0 || m_faces.idx[k] >= n) return false;
    return true;
}

bool CVrml::Open(const wchar_t* path)
{
    std::ifstream fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CVrml::Open] Failed to open: ", path) << '\n';
        return false;
    }
    Clear();

    detail::CLineReader lines(fs, true);
    detail::STextSpan line;
    std::vector<detail::STextSpan> tok;
    int version = 2;
    {
        const bool any = lines.Next(&line);
        if (any) detail::SplitTokens(line, &tok);
        if (any && tok.size() > 1 && tok[1].Is("V1.0")) {
            version = 1;
        } else if (!(any && tok.size() > 1 && tok[1].Is("V2.0"))) {
            std::cerr << "[CVrml::Open] Unknown VRML version. Treated as V2.0\n";
        }
    }

    bool inside = false;
    int depth = 0;
    EListState pointState = NOT_SEEN, indexState = NOT_SEEN;
    int64_t offset = 0;
    try {
        while (lines.Next(&line)) {
            detail::SplitTokens(line, &tok);
            const size_t n = tok.size();
            for (size_t j = 0; j < n; ++j) {
                const detail::STextSpan& t = tok[j];
                if (*t.b == '#') break;
                if (pointState == INSIDE) {
                    if (t.Is("]")) {
                        pointState = NOT_SEEN;
                    } else if (j + 2 < n) {
                        m_points.emplace_back(detail::ParseFloat(t), detail::ParseFloat(tok[j + 1]),
                                              detail::ParseFloat(tok[j + 2]));
                        j += 2;
                    }
                    continue;
                }
                if (indexState == INSIDE) {
                    if (t.Is("]")) {
                        indexState = NOT_SEEN;
                        if (m_faces.Open() > 0) m_faces.Close();
                        continue;
                    }
                    const int k = detail::ParseInt(t);
                    if (k == -1) {
                        m_faces.Close();
                    } else {
                        // Summed in 64 bits: an index near the int limit
                        // must not wrap into the valid range.
                        const int64_t v = static_cast<int64_t>(k) + offset;
                        m_faces.idx.push_back(v >= 0 && v <= INT_MAX ? static_cast<int>(v) : -1);
                    }
                    continue;
                }
                if (t.Is("IndexedFaceSet")) {
                    inside = true;
                    depth = 0;
                } else if (inside && t.Is("{")) {
                    ++depth;
                } else if (inside && t.Is("}")) {
                    if (depth <= 1) {
                        inside = false;
                        if (version == 2) offset = static_cast<int64_t>(m_points.size());
                    }
                    --depth;
                } else if (t.Is("point") && pointState == NOT_SEEN) {
                    pointState = KEYWORD;
                    if (version == 1) offset = static_cast<int64_t>(m_points.size());
                } else if (t.Is("coordIndex") && inside && indexState == NOT_SEEN) {
                    m_faces.Discard();
                    indexState = KEYWORD;
                } else if (t.Is("[")) {
                    if (pointState == KEYWORD)
                        pointState = INSIDE;
                    else if (indexState == KEYWORD)
                        indexState = INSIDE;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "[CVrml::Open] Insufficient memory.\n";
        Clear();
        return false;
    }
    // A file cut inside a node or a list would pass a partial model for the
    // whole one.
    if (inside || pointState != NOT_SEEN || indexState != NOT_SEEN) {
        Clear();
        return false;
    }
    m_faces.Discard();

    size_t dropped = 0;
    for (size_t f = 0; f < m_faces.Count(); ++f) {
        if (!FaceUsable(f)) continue;
        for (size_t k = m_faces.start[f]; k < m_faces.start[f + 1]; ++k) {
            if (!Finite(m_points[static_cast<size_t>(m_faces.idx[k])])) {
                ++dropped;
                break;
            }
        }
    }
    if (dropped > 0)
        std::cerr << "[CVrml::Open] Dropped " << dropped << " faces with non-finite coordinates.\n";
    return true;
}

void CVrml::Export(std::vector<CTri3D<float>>* tris, std::vector<CPoly3D<float>>* polys) const
{
    if (tris) tris->clear();
    if (polys) polys->clear();
    if (!tris || !polys) return;
    for (size_t f = 0; f < m_faces.Count(); ++f) {
        const size_t n = m_faces.Size(f);
        if (n < 3 || !FaceUsable(f)) continue;
        const int* id = m_faces.idx.data() + m_faces.start[f];
        bool finite = true;
        for (size_t k = 0; k < n; ++k) finite = finite && Finite(m_points[static_cast<size_t>(id[k])]);
        if (!finite) continue;
        if (n == 3) {
            tris->emplace_back();
            for (int c = 0; c < 3; ++c) tris->back()[c] = m_points[static_cast<size_t>(id[c])];
        } else {
            polys->emplace_back();
            for (size_t k = 0; k < n; ++k) polys->back().AddVertex(m_points[static_cast<size_t>(id[k])]);
        }
    }
}

} // namespace VOQ
